#!/usr/bin/env bash
# program_test.sh CASE PROGRAM DRIVER WINE_SH BUILD_PREFIX: one scenario of pyramona.exe, used
# from outside by pyramona-driver.exe under Wine. Each case has an X server of its own (Xvfb, no
# window manager), a Wine prefix of its own (a copy of the build's, BUILD_PREFIX, made through
# WINE_SH), and a copy of the program in a folder of its own; it ends only what it started. The
# holder and the program with short checkpoints that the held cases use lie beside DRIVER.
# Prints the driver's lines; each failure names the scenario, what was expected and what was
# seen. Ends with status 1 when the case failed, else 0, after "SKIPPED: <why>" for a case this
# machine cannot run.
set -euo pipefail
case_name=$1 program=$2 driver=$3 wine_sh=$4 build_prefix=$5
began=$(date +%s%N)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pyramona-windows.XXXXXX")
# The case run as another user reaches its folders through this one.
chmod 755 "$scratch"
# The case's user: the prefix, home and local application data are theirs; `as_user` runs a
# command as them (as this user unless the case says otherwise).
user_folder=$scratch/user
prefix=$user_folder/prefix
as_user=()
# More of the environment of the driver's run, and so of the programs it starts (WINEDEBUG).
drive_env=()
xvfb_pid=
holder_pid=
failures=0

cleanup() {
    if [[ -n $holder_pid ]]; then
        kill "$holder_pid" 2>/dev/null || true
    fi
    if [[ -e $prefix ]]; then
        "${as_user[@]}" env WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
        "${as_user[@]}" env WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1 || true
        # The prefix goes, and its server's folder, wherever Wine made it.
        "$(dirname "$wine_sh")/wine_end.sh" "$prefix" >/dev/null 2>&1 || true
    fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    chmod -R u+w "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
# A case killed at its timeout (ctest ends its processes with SIGKILL, which no trap sees)
# leaves its folders to a watcher in a session of its own, as isolated.sh does.
# shellcheck disable=SC2016
setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
    server=$2/user/prefix/wineserver
    [[ -s $server ]] && rm -rf "${TMPDIR:-/tmp}/$(cat "$server")"
    chmod -R u+w "$2" 2>/dev/null; rm -rf "$2"' watcher "$$" "$scratch" \
    </dev/null >/dev/null 2>&1 &

fail() {
    echo "FAILED $case_name: $*"
    failures=$((failures + 1))
}
skip() {
    echo "SKIPPED $case_name: $*"
    exit 0
}

# The X server, on a display it picks itself.
. "$(dirname "${BASH_SOURCE[0]}")/../../testing/xvfb.sh"
start_x() {
    start_xvfb "$scratch" || {
        echo "FAILED $case_name: Xvfb gave no display: $(cat "$scratch/xvfb.log")"
        exit 1
    }
    display=$xvfb_display
}

# The case's prefix: a copy of the build's, made first where it is not yet, copied under the
# lock wine.sh makes it under.
make_prefix() {
    mkdir -p "$user_folder/home" "$user_folder/local" "$scratch/bin"
    # Copied where the case's user, nobody among them, can run them: the build's folder may be
    # one of its owner's alone.
    cp "$driver" "$wine_sh" "$scratch/bin/"
    if [[ ! -e $build_prefix/.made ]]; then
        "$wine_sh" "$build_prefix" "$scratch/bin/$(basename "$driver")" sleep:0 >/dev/null
    fi
    flock "$build_prefix.lock" cp -a "$build_prefix" "$prefix"
    # Debian's Wine names the server's folder in the prefix: the copy's server gets its own.
    rm -f "$prefix/wineserver"
}

# put_program FOLDER: a copy of the program in FOLDER; sets `exe`, its Windows path.
put_program() {
    mkdir -p "$1"
    cp "$program" "$1/pyramona.exe"
    exe=$(windows_path "$1/pyramona.exe")
}

windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}

# drive COMMAND...: one run of the driver; its lines in `said`, and printed. Its output goes
# through a file: a program it started and that outlives it holds what it was given.
drive() {
    local status=0
    "${as_user[@]}" env HOME="$user_folder/home" DISPLAY="$display" "${drive_env[@]}" \
        "$scratch/bin/$(basename "$wine_sh")" "$prefix" "$scratch/bin/$(basename "$driver")" "$@" \
        >"$scratch/said" 2>"$scratch/wine.log" </dev/null || status=$?
    said=$(cat "$scratch/said")
    echo "  driver: $*"
    printf '    %s\n' "${said//$'\n'/$'\n    '}"
    if ((status != 0)); then
        echo "  the driver ended with status $status; Wine said:"
        tail -n 20 "$scratch/wine.log" | sed 's/^/    /'
    fi
}

# expect_line SCENARIO REGEX: the driver said a line matching REGEX (extended).
expect_line() {
    grep -qE -- "$2" <<<"$said" ||
        fail "$1: expected a line matching '$2'; the driver said: $(paste -sd '|' <<<"$said")"
}

# said_number REGEX: the number that REGEX's first group matches in the driver's lines; empty
# when no line matches.
said_number() {
    sed -nE "s/$1/\\1/p" <<<"$said" | head -n 1
}

# stored_count FILE: the value of [Progress] Count= in FILE; empty when FILE or the key is
# missing.
stored_count() {
    [[ -f $1 ]] || return 0
    tr -d '\r' <"$1" | sed -n '/^\[Progress\]$/,/^\[/s/^Count=//p' | head -n 1
}

# expect_at_least SCENARIO WHAT VALUE LEAST: VALUE is a whole number, LEAST or more.
expect_at_least() {
    if [[ ! $3 =~ ^-?[0-9]+$ ]] || (($3 < $4)); then
        fail "$1: expected $2 of $4 or more, saw '$3'"
    fi
}

# The first tick, 2000 ms after the click, shows the count: seen between 1000 and 3000 ms.
expect_first_tick() {
    local count after
    count=$(said_number '^label (-?[0-9]+) after [0-9]+ ms from the click$')
    after=$(said_number '^label -?[0-9]+ after ([0-9]+) ms from the click$')
    expect_at_least "$1" "the label at the first tick" "$count" "$2"
    if [[ -z $after ]] || ((after < 1000 || after > 3000)); then
        fail "$1: expected the first tick 2000 ms after the click, seen at '${after}' ms"
    fi
}

# save_and_load_back SCENARIO FILE ENV...: a first run searches and is closed, FILE then holds
# the count it reached; a second run, closed without a click, saves the count it loaded.
save_and_load_back() {
    local scenario=$1 file=$2 shown saved
    shift 2
    drive "$@" "start:$exe" window:30000 click next-label:5000 close end:10000
    expect_first_tick "$scenario, the first run" 2
    expect_line "$scenario, the first run's close" '^end 0 after [0-9]+ ms from the close$'
    shown=$(said_number '^label (-?[0-9]+) after .*')
    saved=$(stored_count "$file")
    expect_at_least "$scenario, the first run's close" "a count in $file" "$saved" "${shown:-2}"
    drive "$@" "start:$exe" window:30000 controls close end:10000
    expect_line "$scenario, the second run" 'count "0"$'
    expect_line "$scenario, the second run's close" '^end 0 after [0-9]+ ms from the close$'
    [[ $(stored_count "$file") == "$saved" ]] ||
        fail "$scenario: the second run, closed without a click, left Count=$(stored_count \
"$file") in $file instead of the $saved it should have loaded"
}

first_run() {
    put_program "$scratch/program"
    drive "start:$exe" window:30000 controls click answer:5000 controls threads next-label:5000 \
        close end:10000
    local scenario="no work.ini beside the program"
    expect_line "$scenario, at the start" \
        '^controls button "Spustit" enabled, caption "Testovaný objem:", count "0"$'
    expect_line "$scenario, after the click" '^controls button "Spustit" disabled, .* count "0"$'
    # The search runs at idle priority, below every ordinary thread: the lowest listed first.
    expect_line "$scenario, the search's thread after the click" '^threads [0-9]+ at -15( |$)'
    expect_first_tick "$scenario" 2
    expect_line "$scenario, the close" '^end 0 after [0-9]+ ms from the close$'
    expect_at_least "$scenario, the close" "a count in work.ini" \
        "$(stored_count "$scratch/program/work.ini")" \
        "$(said_number '^label (-?[0-9]+) after .*')"
    # The new file's lines end in CRLF, as Windows' own profile functions write them.
    printf '[Progress]\r\nCount=%s\r\n' "$(stored_count "$scratch/program/work.ini")" |
        cmp -s - "$scratch/program/work.ini" ||
        fail "$scenario: the new work.ini holds $(od -An -c "$scratch/program/work.ini" |
            tr -s ' \n' ' ') instead of the lines [Progress] and Count= ended by CRLF"
}

invalid_stored_count() {
    put_program "$scratch/program"
    printf '[Progress]\r\nCount=12abc\r\n' >"$scratch/program/work.ini"
    drive "start:$exe" box:30000 ok window:10000 controls close end:10000
    local scenario="work.ini holding Count=12abc"
    expect_line "$scenario, at the start" "^box error icon: '12abc' is not a valid integer value\\.$"
    expect_line "$scenario, the box's OK" '^ok$'
    expect_line "$scenario, after the box" '^controls button "Spustit" enabled, .* count "0"$'
    expect_line "$scenario, the close" '^end 0 after [0-9]+ ms from the close$'
    [[ $(stored_count "$scratch/program/work.ini") == 0 ]] ||
        fail "$scenario: the close stored '$(stored_count "$scratch/program/work.ini")', not 0"
}

count_of_one_is_a_solution() {
    put_program "$scratch/program"
    printf '[Progress]\r\nCount=1\r\n' >"$scratch/program/work.ini"
    drive "start:$exe" window:30000 click box:10000 ok sleep:2500 label close end:10000
    local scenario="work.ini holding Count=1, the button pressed"
    expect_line "$scenario" '^box no icon: Máme řešení !!! :-\)$'
    expect_line "$scenario, the box's OK" '^ok$'
    expect_line "$scenario, 2.5 s after the box" '^label 1$'
    expect_line "$scenario, the close" '^end 0 after [0-9]+ ms from the close$'
    [[ $(stored_count "$scratch/program/work.ini") == 1 ]] ||
        fail "$scenario: the close stored '$(stored_count "$scratch/program/work.ini")', not 1"
}

# A folder the user cannot write: the count goes to the user's own copy for that folder. Root
# writes every folder, so root runs the case as nobody.
unwritable_folder() {
    put_program "$scratch/program"
    if (($(id -u) == 0)); then
        id nobody >/dev/null 2>&1 || skip "the tests run as root and there is no user nobody"
        command -v runuser >/dev/null || skip "the tests run as root and runuser is missing"
        chown -R nobody "$user_folder"
        as_user=(runuser -u nobody --)
    else
        chmod a-w "$scratch/program"
    fi
    "${as_user[@]}" test ! -w "$scratch/program" ||
        skip "the case's user can write the program's folder"
    local local_folder own
    local_folder=$(windows_path "$user_folder/local")
    own=$user_folder/local/Pyramona/folders/Z${scratch}/program/work.ini
    save_and_load_back "a program folder its user cannot write" "$own" \
        "env:LOCALAPPDATA=$local_folder"
    [[ ! -e $scratch/program/work.ini ]] || fail "a work.ini appeared in the unwritable folder"
}

folder_name_outside_ascii() {
    local folder="$scratch/Příliš žluťoučký 🐎"
    put_program "$folder"
    save_and_load_back "a program folder named '$(basename "$folder")'" "$folder/work.ini"
}

session_end() {
    put_program "$scratch/program"
    printf '[Progress]\r\nCount=1000\r\n' >"$scratch/program/work.ini"
    drive "start:$exe" window:30000 click next-label:5000 "run:wineboot.exe --end-session" \
        end:10000
    local scenario="wineboot --end-session while searching from Count=1000" after
    expect_first_tick "$scenario" 1000
    after=$(said_number '^end -?[0-9]+ after ([0-9]+) ms from the request$')
    if [[ -z $after ]] || ((after > 5000)); then
        fail "$scenario: expected the program gone within 5000 ms of the request, saw" \
            "$(grep '^end ' <<<"$said" || echo nothing)"
    fi
    expect_at_least "$scenario" "a count in work.ini" \
        "$(stored_count "$scratch/program/work.ini")" 1001
}

# checkpoint_within TENTHS: the count in the program's work.ini once it is no longer the 1000 the
# case began with, or 1000 still after TENTHS tenths of a second.
checkpoint_within() {
    local count='' _
    for _ in $(seq "$1"); do
        count=$(stored_count "$scratch/program/work.ini")
        [[ $count == 1000 ]] || break
        sleep 0.1
    done
    echo "$count"
}

# The checkpoint comes a minute after the click: the case waits for it on disk, then ends the
# program as a crash would.
terminated_after_a_checkpoint() {
    put_program "$scratch/program"
    printf '[Progress]\r\nCount=1000\r\n' >"$scratch/program/work.ini"
    drive "start:$exe" window:30000 click next-label:5000
    local scenario="ended by TerminateProcess after a checkpoint" checkpoint
    expect_first_tick "$scenario" 1000
    checkpoint=$(checkpoint_within 750)
    expect_at_least "$scenario" "a checkpoint within 75 s of the click" "$checkpoint" 1001
    drive window:10000 kill end:5000
    expect_line "$scenario" '^end 1 after [0-9]+ ms from the kill$'
    expect_at_least "$scenario" "a count in work.ini after the kill" \
        "$(stored_count "$scratch/program/work.ini")" "$checkpoint"
}

# The second start of the same folder brings the first window forward, over a window of the
# driver's own that took the foreground, and ends without a window of its own.
second_start() {
    put_program "$scratch/program"
    drive "start:$exe" window:30000 cover "start:$exe" exit:10000 windows sleep:500 foreground \
        close end:10000
    local scenario="a second start of the same folder"
    expect_line "$scenario, the driver's window first" \
        '^cover: SetForegroundWindow succeeded, foreground cover$'
    expect_line "$scenario" '^exit 0 after .* with at most 1 main windows meanwhile$'
    expect_line "$scenario, once it has ended" '^windows 1$'
    expect_line "$scenario, the first window" '^foreground main$'
    expect_line "$scenario, the first's close" '^end 0 after [0-9]+ ms from the close$'
}

# Copies in two folders of one drive each keep their own work.ini: both run side by side, as
# the claim is the progress file's, not the drive's nor the program's.
two_folders_of_one_drive() {
    local first second
    put_program "$scratch/first"
    first=$exe
    put_program "$scratch/second"
    second=$exe
    printf '[Progress]\r\nCount=1000\r\n' >"$scratch/first/work.ini"
    printf '[Progress]\r\nCount=5000\r\n' >"$scratch/second/work.ini"
    drive "start:$first" window:30000 "start:$second" window:30000 sleep:500 windows controls \
        close end:10000
    local scenario="copies in two folders of one drive"
    expect_line "$scenario, both up" '^windows 2$'
    expect_line "$scenario, the second" 'count "0"$'
    expect_line "$scenario, the second's close" '^end 0 after [0-9]+ ms from the close$'
    drive window:10000 close end:10000
    expect_line "$scenario, the first's close" '^end 0 after [0-9]+ ms from the close$'
    [[ $(stored_count "$scratch/first/work.ini") == 1000 &&
        $(stored_count "$scratch/second/work.ini") == 5000 ]] ||
        fail "$scenario: the folders hold Count=$(stored_count "$scratch/first/work.ini") and" \
            "Count=$(stored_count "$scratch/second/work.ini"), not their own 1000 and 5000"
}

# A copy started while the running one ends, its close's box up (its save refused: work.ini is
# a folder), waits without a window of its own, and runs as the program once the first has gone.
second_start_during_the_end() {
    put_program "$scratch/program"
    local ini
    ini=$(windows_path "$scratch/program/work.ini")
    drive "start:$exe" window:30000
    rm -f "$scratch/program/work.ini"
    mkdir "$scratch/program/work.ini"
    drive window:10000 close box:10000 "start:$exe" sleep:3000 windows "run:cmd.exe /c rmdir $ini" \
        sleep:1000 ok sleep:2000 window:15000 controls close end:10000
    local scenario="a second start while the first's close shows its box"
    expect_line "$scenario, the first's box" '^box error icon: Unable to write to '
    # The first's window, which its box holds from going, and none of the second's.
    expect_line "$scenario, meanwhile" '^windows 1$'
    expect_line "$scenario, once the first has gone" \
        '^controls button "Spustit" enabled, caption "Testovaný objem:", count "0"$'
    expect_line "$scenario, its close" '^end 0 after [0-9]+ ms from the close$'
    [[ $(stored_count "$scratch/program/work.ini") == 2 ]] ||
        fail "$scenario: its close stored '$(stored_count "$scratch/program/work.ini")', not 2"
}

# Started and used from the keyboard alone: the button has the focus, keeps it through Tab, and
# Space or Enter presses it.
keyboard() {
    put_program "$scratch/program"
    local keys
    for keys in "key:space" "key:enter" "key:tab key:space" "key:tab key:enter" \
        "key:tab key:tab key:enter"; do
        rm -f "$scratch/program/work.ini"
        # shellcheck disable=SC2086
        drive "start:$exe" window:30000 sleep:500 foreground $keys answer:5000 controls close end:10000
        expect_line "the keys ${keys//key:/} after the start" '^foreground main$'
        expect_line "the keys ${keys//key:/} after the start" \
            '^controls button "Spustit" disabled, '
        expect_line "the keys ${keys//key:/}, the close" '^end 0 after [0-9]+ ms from the close$'
    done
}

# A library loaded by name once the program runs is looked for in System32 alone, not in the
# program's folder, where a DLL of that name may have been planted. Under Wine no planted DLL
# shows it: each library the program loads after its start is one of Wine's own, which Wine
# takes over a file of that name wherever it lies. Wine's loader says where it looks (+module),
# in the program's process (+pid): at the start, the folder is searched (the imports, bound
# before the program runs); the last search, the display driver's, must be System32's alone.
library_search() {
    put_program "$scratch/program"
    drive_env=('WINEDEBUG=+pid,+module')
    drive "start:$exe" window:30000 process close end:10000
    drive_env=()
    local scenario="the library search of a running program" process searches folder last
    expect_line "$scenario, the close" '^end 0 after [0-9]+ ms from the close$'
    process=$(said_number '^process ([0-9a-f]+)$')
    [[ -n $process ]] || { fail "$scenario: the driver named no process"; return 0; }
    searches=$(grep -aE "^$process:[0-9a-f]+:trace:module:load_dll looking for L\"[^\"]+\" in L\"" \
        "$scratch/wine.log" | sed -E 's/.* looking for L"([^"]+)" in L"([^"]*)".*/\1 in \2/')
    # The trace doubles every backslash.
    folder=$(windows_path "$scratch/program")
    folder=${folder//\\/\\\\}
    grep -qiF "in $folder;" <<<"$(head -n 1 <<<"$searches")" ||
        fail "$scenario: expected Wine's first search in the program's process to name its" \
            "folder $folder, saw: $(head -n 1 <<<"$searches")"
    last=$(tail -n 1 <<<"$searches")
    # shellcheck disable=SC1003
    [[ $last == *' in C:\\windows\\system32\\' ]] ||
        fail "$scenario: expected the last search by name in System32 alone, saw: $last"
}

# At 144 dpi (Windows' 150 %), the window is laid out at its monitor's DPI: its client area,
# 250 x 75 at 96 dpi, is 375 x 113, and the button lies wholly inside it.
high_dpi() {
    put_program "$scratch/program"
    # On the case's display (a Wine server that went on without one, as Wine 10's does, shows
    # the program's window nowhere); the server then ends, as Wine 10's desktop keeps the DPI it
    # started with.
    env HOME="$user_folder/home" DISPLAY="$display" "$scratch/bin/$(basename "$wine_sh")" \
        "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
        >/dev/null 2>&1 || fail "the prefix's LogPixels could not be set"
    WINEPREFIX="$prefix" wineserver -w
    drive "start:$exe" window:30000 layout close end:10000
    local scenario="the window at 144 dpi" width height left top right bottom
    expect_line "$scenario" '^layout dpi 144, '
    width=$(said_number '^layout .*, client ([0-9]+) x .*')
    height=$(said_number '^layout .*, client [0-9]+ x ([0-9]+),.*')
    read -r left top right bottom <<<"$(said_number '^layout .*, button (.*)$')"
    # Halfway between the layout at 144 dpi and the one at 96.
    expect_at_least "$scenario" "a client area's width" "$width" 312
    expect_at_least "$scenario" "a client area's height" "$height" 94
    if [[ -z $bottom ]] || ((left < 0 || top < 0 || right > width || bottom > height)); then
        fail "$scenario: expected the button inside the client area of $width x $height, saw" \
            "it at '$left $top $right $bottom'"
    fi
    expect_line "$scenario, the close" '^end 0 after [0-9]+ ms from the close$'
}

# hold SHARING MS: the tests' holder holds the program's work.ini open, letting others do
# SHARING ("read-write" or "nothing") and never letting it be replaced, for MS ms or until
# let_go; returns once it holds it.
hold() {
    local ready=$scratch/holder-ready _
    rm -f "$ready"
    cp "$(dirname "$driver")/pyramona-holder.exe" "$scratch/bin/"
    # With the case's display: the first program of the prefix's server, as the holder may be,
    # starts Wine's desktop process for the programs after it.
    "${as_user[@]}" env HOME="$user_folder/home" DISPLAY="$display" \
        "$scratch/bin/$(basename "$wine_sh")" "$prefix" "$scratch/bin/pyramona-holder.exe" "$1" \
        "$(windows_path "$scratch/program/work.ini")" "$(windows_path "$ready")" "$2" \
        >>"$scratch/holder.log" 2>&1 </dev/null &
    holder_pid=$!
    for _ in $(seq 300); do
        [[ -e $ready ]] && return 0
        kill -0 "$holder_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the holder never held work.ini: $(cat "$scratch/holder.log")"
}

# let_go: the holder lets go, if it still holds the file, and has ended.
let_go() {
    rm -f "$scratch/holder-ready"
    wait "$holder_pid" || fail "the holder ended with status $?: $(cat "$scratch/holder.log")"
    holder_pid=
}

# expect_end_within SCENARIO MS: the program ended with status 0, no box shown, within MS of
# the close (or of the session's end asked).
expect_end_within() {
    local after
    after=$(said_number '^end 0 after ([0-9]+) ms from the (close|request)$')
    if [[ -z $after ]] || ((after > $2)); then
        fail "$1: expected the program gone with status 0 within $2 ms, saw" \
            "$(grep '^end ' <<<"$said" || echo nothing)"
    fi
}

# The holds of work.ini at an end, each "SHARING MS": one that shares writing, for longer than
# any end may take, is written in place; one that shares nothing, from just before the end for
# 4 s, once it lets go.
end_holds=("read-write 60000" "nothing 4000")

# held_at_an_end END DRIVE...: for each hold, the program searching from Count=1000 is ended by
# the driver's commands DRIVE while work.ini is held: the end saves the count reached all the
# same, without a box, within 5 s.
held_at_an_end() {
    local end=$1 hold sharing scenario
    shift
    for hold in "${end_holds[@]}"; do
        sharing=${hold% *}
        scenario="work.ini held sharing $sharing for ${hold#* } ms at $end"
        put_program "$scratch/program"
        printf '[Progress]\r\nCount=1000\r\n' >"$scratch/program/work.ini"
        drive "start:$exe" window:30000 click next-label:5000
        # shellcheck disable=SC2086
        hold $hold
        drive window:10000 label "$@" end:10000
        expect_end_within "$scenario" 5000
        expect_at_least "$scenario" "a count in work.ini" \
            "$(stored_count "$scratch/program/work.ini")" "$(said_number '^label (-?[0-9]+)$')"
        let_go
    done
}

held_at_the_close() {
    held_at_an_end "the close" close
}

held_at_the_session_end() {
    held_at_an_end "the session's end" "run:wineboot.exe --end-session"
}

# The program's checkpoints come 5 s after the click; the holder holds the file from before the
# click until 4.5 s after the click's tick, past the checkpoint and before its retries end at the
# next. Sharing writing, the checkpoint is written in place meanwhile; sharing nothing, once the
# holder lets go; either way without a box.
held_across_a_checkpoint() {
    local sharing scenario saved let_go_at
    program=$(dirname "$driver")/pyramona-short-checkpoints.exe
    for sharing in read-write nothing; do
        scenario="work.ini held sharing $sharing across a checkpoint"
        put_program "$scratch/program"
        printf '[Progress]\r\nCount=1000\r\n' >"$scratch/program/work.ini"
        drive "start:$exe" window:30000
        hold "$sharing" 60000
        drive window:10000 click next-label:5000
        expect_first_tick "$scenario" 1000
        sleep 4.5
        saved=$(stored_count "$scratch/program/work.ini")
        if [[ $sharing == read-write ]]; then
            expect_at_least "$scenario, while held" "a checkpoint in work.ini" "$saved" 1001
        else
            [[ $saved == 1000 ]] || fail "$scenario: work.ini held Count=$saved while held"
        fi
        let_go
        let_go_at=$(date +%s%N)
        saved=$(checkpoint_within 40)
        echo "  $scenario: Count=$saved $((($(date +%s%N) - let_go_at) / 1000000)) ms after" \
            "the holder let go"
        expect_at_least "$scenario" "a checkpoint within 4 s of the letting go" "$saved" 1001
        drive window:10000 controls close end:10000
        expect_line "$scenario, after it" '^controls button "Spustit" disabled, '
        expect_end_within "$scenario, the close" 5000
    done
}

# Held, sharing nothing, from before the start for 1.5 s: the count is loaded once the holder
# lets go, and saved at the close as any other.
held_at_the_start() {
    local scenario="work.ini held sharing nothing for 1500 ms at the start"
    put_program "$scratch/program"
    printf '[Progress]\r\nCount=1000\r\n' >"$scratch/program/work.ini"
    hold nothing 1500
    drive "start:$exe" window:30000 controls close end:10000
    expect_line "$scenario" '^controls button "Spustit" enabled, '
    expect_end_within "$scenario, the close" 5000
    let_go
    [[ $(stored_count "$scratch/program/work.ini") == 1000 ]] ||
        fail "$scenario: the close left Count=$(stored_count "$scratch/program/work.ini")"
}

# Held, sharing nothing, for longer than the close may take: a box says so, and the file is as
# it was, byte for byte.
held_longer_than_every_bound() {
    local scenario="work.ini held sharing nothing for a minute at the close"
    put_program "$scratch/program"
    printf '[Progress]\r\nCount=1000\r\n' >"$scratch/program/work.ini"
    cp "$scratch/program/work.ini" "$scratch/work.ini.before"
    drive "start:$exe" window:30000 click next-label:5000
    hold nothing 60000
    drive window:10000 close box:10000 ok end:10000
    expect_line "$scenario" \
        '^box error icon: Unable to write to Z:\\.*\\program\\work\.ini: another program has it open\.$'
    expect_line "$scenario, the box's OK" '^end 0 after [0-9]+ ms from the close$'
    let_go
    cmp -s "$scratch/work.ini.before" "$scratch/program/work.ini" ||
        fail "$scenario: work.ini changed: $(tr -d '\r' <"$scratch/program/work.ini" | paste -sd '|')"
    [[ -z $(find "$scratch/program" -name '*.tmp') ]] ||
        fail "$scenario: temporary files were left: $(ls -a "$scratch/program")"
}

case $case_name in
    FirstRun) run=first_run ;;
    InvalidStoredCount) run=invalid_stored_count ;;
    CountOfOneIsASolution) run=count_of_one_is_a_solution ;;
    UnwritableFolder) run=unwritable_folder ;;
    FolderNameOutsideAscii) run=folder_name_outside_ascii ;;
    SessionEnd) run=session_end ;;
    TerminatedAfterACheckpoint) run=terminated_after_a_checkpoint ;;
    SecondStart) run=second_start ;;
    Keyboard) run=keyboard ;;
    TwoFoldersOfOneDrive) run=two_folders_of_one_drive ;;
    SecondStartDuringTheEnd) run=second_start_during_the_end ;;
    LibrarySearch) run=library_search ;;
    HighDpi) run=high_dpi ;;
    HeldAtTheStart) run=held_at_the_start ;;
    HeldAtTheClose) run=held_at_the_close ;;
    HeldAcrossACheckpoint) run=held_across_a_checkpoint ;;
    HeldAtTheSessionEnd) run=held_at_the_session_end ;;
    HeldLongerThanEveryBound) run=held_longer_than_every_bound ;;
    *)
        echo "program_test.sh: no case '$case_name'" >&2
        exit 2
        ;;
esac
make_prefix
start_x
$run
took=$((($(date +%s%N) - began) / 1000000))
if ((failures > 0)); then
    echo "FAILED $case_name: $failures failures in $took ms"
    exit 1
fi
echo "PASSED $case_name in $took ms"
