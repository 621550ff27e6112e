#!/usr/bin/env bash
# installer_test.sh SETUP PROGRAM DRIVER: works the installer SETUP (pyramona-<version>-setup.exe) under
# Wine, silently, in a Wine prefix of this test's own under its HOME (from isolated.sh): an
# install into a folder it cannot write, which fails and leaves nothing; an install into a
# folder of Czech letters named by /D=, the program started from there (by DRIVER, the
# end-to-end tests' driver) and its uninstall; an install for the current user, the program
# started from there, an upgrade over it that keeps the count, both with the program running, an
# install for all users with the program started from there by a user who cannot write its
# folder, and the uninstall of each, which leaves only the count. Each case checks the files
# (pyramona.exe as PROGRAM, the build's own), the Start menu entry and the entry in the list of
# installed apps, and says how long it took; a failure says what was expected and what was seen.
set -euo pipefail
setup=$(realpath "$1")
program=$(realpath "$2")
driver=$(realpath "$3")
version=$(basename "$setup" | sed -n 's/^pyramona-\(.*\)-setup\.exe$/\1/p')
[[ -n $version ]] || { echo "expected an installer named pyramona-<version>-setup.exe, got $setup" >&2; exit 1; }

# Silent runs show no window: no display is needed, and none of the user's is used. The one
# case that runs the program has an X server of its own.
unset DISPLAY WAYLAND_DISPLAY
prefix=$HOME/prefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
# Ends the Wine programs of the test's own prefix alone, and its X server; the prefix goes, and
# its server's folder in the temporary folder with it.
end() {
    "$(dirname "${BASH_SOURCE[0]}")/../../testing/wine_end.sh" "$prefix"
    [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap end EXIT
# A command that fails where nothing checks it is named, rather than ending the test unexplained.
set -E
trap 'echo "FAIL: line $LINENO: expected $BASH_COMMAND to succeed, it ended with status $?" >&2' ERR

key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Pyramona'

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# timed NAME COMMAND...: runs COMMAND and says how long it took.
timed() {
    local name=$1 start=$EPOCHREALTIME
    shift
    "$@"
    echo "$name: $(awk "BEGIN { printf \"%.1f\", $EPOCHREALTIME - $start }") s"
}

# A Windows environment variable's value, as the programs in the prefix see it.
windows_variable() {
    wine cmd /c echo "%$1%" | tr -d '\r'
}

# The Windows path of a Unix path, through Wine's drive Z:.
windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}

# The Unix path of a path on drive C: of the prefix, as Wine named its folders.
unix_path() {
    local path=${1#[Cc]:}
    printf '%s/drive_c%s' "$WINEPREFIX" "${path//\\//}"
}

# The uninstall entry under ROOT (HKCU, HKLM): a line for each value, "NAME    TYPE    DATA" as
# reg query prints it, a number in hexadecimal. Read through reg export, which writes the text
# in UTF-16 where reg query gives the console's code page.
registry_entry() {
    local line name data
    wine reg export "$1\\$key" "$(windows_path "$HOME/entry.reg")" /y >/dev/null 2>&1 ||
        fail "expected the entry $1\\$key, saw none"
    while IFS= read -r line; do
        if [[ $line =~ ^\"([^\"]*)\"=\"(.*)\"$ ]]; then
            name=${BASH_REMATCH[1]} data=${BASH_REMATCH[2]}
            data=${data//\\\"/\"}
            printf '    %s    REG_SZ    %s\n' "$name" "${data//\\\\/\\}"
        elif [[ $line =~ ^\"([^\"]*)\"=dword:([0-9a-f]{8})$ ]]; then
            printf '    %s    REG_DWORD    0x%x\n' "${BASH_REMATCH[1]}" "$((16#${BASH_REMATCH[2]}))"
        fi
    done < <(iconv -f UTF-16 -t UTF-8 "$HOME/entry.reg" | tr -d '\r')
    rm "$HOME/entry.reg"
}

# value ENTRY NAME: the data of value NAME in ENTRY (from registry_entry).
value() {
    sed -n "s/^ *$2 \{4\}REG_[A-Z_]* \{4\}//p" <<<"$1"
}

# holds_utf16 FILE TEXT: whether FILE holds TEXT in UTF-16.
holds_utf16() {
    python3 -c 'import sys
sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$1" "$2"
}

expect_equal() {
    [[ $2 == "$3" ]] || fail "$1: expected '$2', saw '$3'"
}

# expect_installed FOLDER ROOT START-MENU: pyramona.exe and the uninstaller in FOLDER (Windows
# path), the shortcut in the Programs folder START-MENU (Windows path), the uninstall entry with
# all its values under ROOT.
expect_installed() {
    local folder=$1 root=$2 start_menu=$3
    local unix_folder shortcut
    unix_folder=$(unix_path "$folder")
    cmp -s "$program" "$unix_folder/pyramona.exe" ||
        fail "expected the built pyramona.exe in $folder, saw: $(ls -l "$unix_folder" 2>&1)"
    [[ -f $unix_folder/uninstall.exe ]] ||
        fail "expected uninstall.exe in $folder, saw: $(ls -l "$unix_folder" 2>&1)"
    shortcut=$(unix_path "$start_menu\\Pyramona.lnk")
    [[ -f $shortcut ]] || fail "expected the Start menu entry $start_menu\\Pyramona.lnk, saw none"
    # The target as the link's ID list names it, a name for each folder, in UTF-16; and, where
    # the path is ASCII, as its location in the ANSI code page, the one form Wine's shell writes
    # and reads (it writes no location in UTF-16, for which the format has room).
    local name path=${folder#*\\}\\pyramona.exe
    local -a names
    IFS=/ read -ra names <<<"${path//\\//}"
    for name in "${names[@]}"; do
        holds_utf16 "$shortcut" "$name" ||
            fail "expected $start_menu\\Pyramona.lnk to start $folder\\pyramona.exe, its ID list has no '$name'"
    done
    if [[ $folder != *[![:ascii:]]* ]]; then
        strings -a "$shortcut" | grep -qxF "$folder\\pyramona.exe" ||
            fail "expected $start_menu\\Pyramona.lnk to start $folder\\pyramona.exe, saw: $(strings -a "$shortcut")"
    fi
    holds_utf16 "$shortcut" "$folder\\pyramona.exe" ||
        fail "expected $start_menu\\Pyramona.lnk to take its icon from $folder\\pyramona.exe"

    local entry kilobytes
    entry=$(registry_entry "$root")
    kilobytes=$(($(stat -c %s "$unix_folder/pyramona.exe") / 1024 +
        $(stat -c %s "$unix_folder/uninstall.exe") / 1024))
    expect_equal "$root\\$key DisplayName" "Pyramona" "$(value "$entry" DisplayName)"
    expect_equal "$root\\$key Publisher" "Pyramona maintainers" "$(value "$entry" Publisher)"
    expect_equal "$root\\$key DisplayVersion" "$version" "$(value "$entry" DisplayVersion)"
    expect_equal "$root\\$key EstimatedSize" "$(printf '0x%x' "$kilobytes")" \
        "$(value "$entry" EstimatedSize)"
    expect_equal "$root\\$key DisplayIcon" "\"$folder\\pyramona.exe\",0" \
        "$(value "$entry" DisplayIcon)"
    expect_equal "$root\\$key InstallLocation" "$folder" "$(value "$entry" InstallLocation)"
    expect_equal "$root\\$key UninstallString" "\"$folder\\uninstall.exe\"" \
        "$(value "$entry" UninstallString)"
    expect_equal "$root\\$key QuietUninstallString" "\"$folder\\uninstall.exe\" /S" \
        "$(value "$entry" QuietUninstallString)"
    expect_equal "$root\\$key NoModify" "0x1" "$(value "$entry" NoModify)"
    expect_equal "$root\\$key NoRepair" "0x1" "$(value "$entry" NoRepair)"
    echo "installed into $folder: $(cd "$unix_folder" && stat -c '%n %s' -- * | paste -sd ' ')"
    echo "  Start menu: $start_menu\\Pyramona.lnk; $root\\$key:"
    echo "$entry"
}

# expect_uninstalled FOLDER ROOT START-MENU LEFT: of what expect_installed checks, only the files
# named LEFT (none: not even FOLDER) are left.
expect_uninstalled() {
    local folder=$1 root=$2 start_menu=$3 left=$4
    local unix_folder seen
    unix_folder=$(unix_path "$folder")
    if [[ -z $left ]]; then
        [[ ! -e $unix_folder ]] || fail "expected no $folder, saw: $(ls -lA "$unix_folder")"
    else
        seen=$(ls -A "$unix_folder" 2>&1 | paste -sd ' ')
        expect_equal "what $folder holds" "$left" "$seen"
    fi
    [[ ! -e $(unix_path "$start_menu\\Pyramona.lnk") ]] ||
        fail "expected no Start menu entry $start_menu\\Pyramona.lnk, saw one"
    ! wine reg query "$root\\$key" >/dev/null 2>&1 ||
        fail "expected no $root\\$key, saw: $(wine reg query "$root\\$key" | tr -d '\r')"
}

# start_x: an X server of the test's own, on a display it picks itself, as DISPLAY.
. "$(dirname "${BASH_SOURCE[0]}")/../../testing/xvfb.sh"
start_x() {
    start_xvfb "$HOME" ||
        fail "expected Xvfb to give a display, saw: $(cat "$HOME/xvfb.log")"
    export DISPLAY=$xvfb_display
}

stop_x() {
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    unset DISPLAY
}

install() {
    wine "$setup" "$@" || fail "expected the installer, given $*, to end with status 0, saw $?"
}

# Wine runs every program with an administrator's rights: a folder that a user cannot write is
# one that the test's Unix user cannot write, a folder without its write mode; or for root, who
# writes anywhere, one that nobody, who runs the commands in the array as_user meanwhile, cannot
# (the prefix lent to nobody, and taken back by own_prefix).
as_user=()
lend_prefix() {
    # The prefix's own server, if one still runs, has ended (status 1 when none ran).
    wineserver --wait || true
    mkdir -p "$HOME/user"
    if (($(id -u) == 0)); then
        chmod 755 "$(dirname "$HOME")" "$HOME" "$HOME/user"
        # Debian's Wine names its server's folder in the prefix: nobody's server gets its own,
        # and the ended server's folder goes.
        if [[ -s $WINEPREFIX/wineserver ]]; then
            rm -rf "${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")"
        fi
        rm -f "$WINEPREFIX/wineserver"
        chown -R nobody "$WINEPREFIX" "$HOME/user"
        as_user=(runuser -u nobody --)
    fi
}

own_prefix() {
    "${as_user[@]}" env WINEPREFIX="$WINEPREFIX" wineserver -w || true
    if (($(id -u) == 0)); then
        if [[ -s $WINEPREFIX/wineserver ]]; then
            rm -rf "${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")" "$WINEPREFIX/wineserver"
        fi
        chown -R root "$WINEPREFIX" "$HOME/user"
    fi
    as_user=()
}

# The documented silent uninstall, whose status is the uninstall's own: a copy of FOLDER's
# uninstall.exe, run from outside FOLDER through cmd (which passes _?= as the command line's last
# word, unquoted, as the uninstaller takes it) and removed afterwards. Prints the status.
uninstall_in_place() {
    local status=0
    cp "$(unix_path "$1")/uninstall.exe" "$HOME/uninstall-copy.exe"
    wine cmd /c "$(windows_path "$HOME/uninstall-copy.exe") /S _?=$1" || status=$?
    rm "$HOME/uninstall-copy.exe"
    echo "$status"
}

# The uninstaller copies itself to a temporary folder, starts that copy and ends at once; the
# copy has ended when the prefix's Wine server has (it serves this test's processes alone).
uninstall() {
    wine "$1\\uninstall.exe" /S || fail "expected the uninstaller of $1 to end with status 0, saw $?"
    wineserver --wait
}

echo "installer: $setup ($(stat -c %s "$setup") bytes)"
make_prefix() {
    wine wineboot --init >/dev/null 2>&1
    wineserver --wait
}
timed "a Wine prefix of the test's own" make_prefix

local_app_data=$(windows_variable LOCALAPPDATA)
user_programs="$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs"
common_programs="$(windows_variable ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs"
per_user="$local_app_data\\Programs\\Pyramona"
all_users='C:\Program Files\Pyramona'

# The count in the work.ini FILE, nothing when there is none.
stored_count() {
    [[ -f $1 ]] || return 0
    tr -d '\r' <"$1" | sed -n '/^\[Progress\]$/,/^\[/s/^Count=//p' | head -n 1
}

# run_installed DRIVER_COMMAND...: the installed program, started, shown and closed by the driver
# (run through the command in the array as_user, when it holds one, with a home of its own) on an
# X server of the test's own; fails unless it closed with status 0.
run_installed() {
    local said
    start_x
    cp "$driver" "$HOME/driver.exe"
    said=$("${as_user[@]}" env HOME="$HOME/user" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all \
        DISPLAY="$DISPLAY" wine "$HOME/driver.exe" "$@" window:30000 close end:10000 \
        2>"$HOME/driver.log" </dev/null) || true
    "${as_user[@]}" env WINEPREFIX="$WINEPREFIX" wineserver -w || true
    stop_x
    [[ $said == *$'\nend 0 after '* ]] ||
        fail "expected the installed program to show its window and close with status 0, the" \
            "driver said: $said $(tail -n 5 "$HOME/driver.log")"
}

# A silent install into a folder that the user cannot write, named as NSIS documents /D=, the
# command line's last word, unquoted: status 1603, and nothing of the install left, neither the
# folder nor a Start menu entry nor an entry in the list of installed apps. Wine ends with the
# low byte of a Windows status, as a Unix status holds no more.
unwritable_install() {
    local locked status=0
    locked=$(unix_path 'C:\Locked')
    mkdir -p "$locked"
    chmod 555 "$locked"
    # A copy in the test's home, which nobody can reach where the build's folder is its owner's
    # alone.
    cp "$setup" "$HOME/setup.exe"
    lend_prefix
    "${as_user[@]}" env HOME="$HOME/user" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all \
        wine "$HOME/setup.exe" /S '/D=C:\Locked\Pyramona' || status=$?
    own_prefix
    rm "$HOME/setup.exe"
    expect_equal "the installer's status with a folder it cannot write" $((1603 % 256)) "$status"
    expect_uninstalled 'C:\Locked\Pyramona' HKCU "$user_programs" ""
    rmdir "$locked"
}
timed "install into a folder that cannot be written" unwritable_install

# An install into a folder of letters outside the ANSI code page, named by a quoted /D= (as
# PowerShell passes a word with a space): everything goes there and names it, the program
# started from there keeps its count beside itself, and the documented uninstall removes it all
# but the count.
czech_folder='C:\Programy\Čtyřstěny a jehlany'
czech_install() {
    install /S "/D=$czech_folder"
    expect_installed "$czech_folder" HKCU "$user_programs"
    # The Wine server that the silent install started, without a display, has ended.
    wineserver --wait
    run_installed "start:$czech_folder\\pyramona.exe"
    expect_equal "the count the program in $czech_folder saved" 2 \
        "$(stored_count "$(unix_path "$czech_folder")/work.ini")"
    expect_equal "the documented uninstall's status" 0 "$(uninstall_in_place "$czech_folder")"
    expect_uninstalled "$czech_folder" HKCU "$user_programs" work.ini
}
timed "install into a folder of Czech letters" czech_install

per_user_install() {
    install /S
    expect_installed "$per_user" HKCU "$user_programs"
}
timed "per-user install" per_user_install

# Started from its place in a per-user install, the program keeps its count beside itself, in
# the user's own folder.
per_user_run() {
    wineserver --wait || true
    run_installed "start:$per_user\\pyramona.exe"
    expect_equal "the count the installed program saved" 2 \
        "$(stored_count "$(unix_path "$per_user")/work.ini")"
}
timed "the program started from the per-user install" per_user_run

# An upgrade over an earlier install replaces the program and keeps the count beside it, which
# the program writes there in a per-user install.
upgrade() {
    local folder count before
    folder=$(unix_path "$per_user")
    count=$folder/work.ini
    printf '[Progress]\nCount=41\n' >"$count"
    touch -d '2026-01-01 12:00' "$count"
    before=$(stat -c '%s %Y' "$count"; sha256sum <"$count")
    printf 'an earlier pyramona.exe' >"$folder/pyramona.exe"
    install /S
    expect_equal "work.ini after the upgrade (size, time, hash)" "$before" \
        "$(stat -c '%s %Y' "$count"; sha256sum <"$count")"
    expect_installed "$per_user" HKCU "$user_programs"
}
timed "upgrade of the per-user install" upgrade

# A running copy holds pyramona.exe: an upgrade and the documented uninstall stop with status 2
# and change nothing.
running_copy() {
    local state status=0
    # The programs the silent runs started in the prefix (its desktop among them) have ended.
    wineserver --wait
    start_x
    wine "$per_user\\pyramona.exe" >/dev/null 2>&1 &
    timeout 30 xdotool search --sync --name '^Pyramona$' >/dev/null ||
        fail "expected the installed pyramona.exe to show its window, saw none"
    state=$(install_state)
    wine "$setup" /S || status=$?
    expect_equal "the installer's status with the program running" 2 "$status"
    expect_equal "the install after an upgrade with the program running" "$state" "$(install_state)"
    expect_equal "the uninstaller's status with the program running" 2 \
        "$(uninstall_in_place "$per_user")"
    expect_equal "the install after an uninstall with the program running" "$state" \
        "$(install_state)"
    WINEPREFIX=$prefix wineserver -k
    stop_x
}

# The per-user install's files with their hashes, its shortcut and its entry.
install_state() {
    (cd "$(unix_path "$per_user")" && sha256sum -- *)
    ls "$(unix_path "$user_programs")"
    registry_entry HKCU
}
timed "upgrade and uninstall with the program running" running_copy

per_user_uninstall() {
    uninstall "$per_user"
    expect_uninstalled "$per_user" HKCU "$user_programs" work.ini
    expect_equal "the count after the uninstall" $'[Progress]\nCount=41' \
        "$(cat "$(unix_path "$per_user")/work.ini")"
}
timed "per-user uninstall" per_user_uninstall

# Wine runs every program with an administrator's rights, so the install for all users succeeds
# here.
all_users_install() {
    install /AllUsers /S
    expect_installed "$all_users" HKLM "$common_programs"
    ! wine reg query "HKCU\\$key" >/dev/null 2>&1 ||
        fail "expected no HKCU\\$key after an install for all users, saw one"
}
timed "install for all users" all_users_install

# The folder under Program Files, which a user without an administrator's rights cannot write:
# the program keeps that user's count in their own copy. Wine gives every program an
# administrator's rights, so the folder is made one its Unix user cannot write: the folder's
# mode taken away, or for root, who writes anywhere, the program run as nobody (its prefix lent
# to nobody meanwhile).
all_users_run() {
    local folder own_folder own
    folder=$(unix_path "$all_users")
    mkdir -p "$HOME/user/local"
    lend_prefix
    if (($(id -u) == 0)); then
        chown -R root "$folder"
    else
        chmod a-w "$folder"
    fi
    own_folder=$(windows_path "$HOME/user/local")
    run_installed "env:LOCALAPPDATA=$own_folder" "start:$all_users\\pyramona.exe"
    own_prefix
    (($(id -u) == 0)) || chmod u+w "$folder"
    own="$HOME/user/local/Pyramona/folders/C/Program Files/Pyramona/work.ini"
    expect_equal "the count in the user's own copy" 2 "$(stored_count "$own")"
    [[ ! -e $folder/work.ini ]] || fail "expected no work.ini in $all_users, saw one"
}
timed "the program started from the install for all users" all_users_run

# Each user's count for a folder under Program Files lies in their own copy, which the
# uninstaller leaves.
all_users_uninstall() {
    local copy
    copy="$(unix_path "$local_app_data")/Pyramona/folders/C/Program Files/Pyramona/work.ini"
    mkdir -p "$(dirname "$copy")"
    printf '[Progress]\nCount=7\n' >"$copy"
    uninstall "$all_users"
    expect_uninstalled "$all_users" HKLM "$common_programs" ""
    expect_equal "the user's own count after the uninstall" $'[Progress]\nCount=7' "$(cat "$copy")"
}
timed "uninstall for all users" all_users_uninstall
echo "PASS"
