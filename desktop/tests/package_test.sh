#!/usr/bin/env bash
# package_test.sh DEB: installs the package into a throw-away root with dpkg, checks what it
# installed, runs the installed program as two users at once (root and nobody) under an X server
# of its own, expects each user's count in their own state folder and nothing written under the
# root, then purges the package and expects nothing of it left.
set -euo pipefail
deb=$(realpath "$1")
scratch=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"  # nobody runs the program from inside it
root=$scratch/root

fail() { echo "package test: $*" >&2; exit 1; }

mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# The libraries it needs are the machine's, not the throw-away root's.
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >/dev/null 2>&1 ||
    fail "dpkg could not install $deb"
expected="/usr/bin/pyramona
/usr/share/applications/pyramona.desktop
/usr/share/doc/pyramona/changelog.gz
/usr/share/doc/pyramona/copyright
/usr/share/icons/hicolor/128x128/apps/pyramona.png
/usr/share/icons/hicolor/16x16/apps/pyramona.png
/usr/share/icons/hicolor/24x24/apps/pyramona.png
/usr/share/icons/hicolor/256x256/apps/pyramona.png
/usr/share/icons/hicolor/32x32/apps/pyramona.png
/usr/share/icons/hicolor/48x48/apps/pyramona.png
/usr/share/icons/hicolor/64x64/apps/pyramona.png
/usr/share/icons/hicolor/scalable/apps/pyramona.svg
/usr/share/man/man1/pyramona.1.gz
/usr/share/metainfo/cz.pyramona.pyramona.metainfo.xml"
installed=$(cd "$root" && find usr -type f | sed 's|^|/|' | LC_ALL=C sort)
[[ $installed == "$(LC_ALL=C sort <<<"$expected")" ]] || fail "installed files:
$installed"
exec_line=$(grep '^Exec=' "$root/usr/share/applications/pyramona.desktop")
[[ $exec_line == Exec=pyramona ]] || fail "the desktop entry says $exec_line"
desktop-file-validate "$root/usr/share/applications/pyramona.desktop"

# An X server that takes both users' windows.
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
    [[ -s $scratch/display ]] && break
    sleep 0.05
done
export DISPLAY=:$(head -n 1 "$scratch/display")

# start USER: starts the installed program as USER, with a home of its own, in the background.
start() {
    local user=$1 home=$scratch/home-$1
    mkdir -m 700 "$home"
    chown "$user" "$home"
    (cd "$home" && exec setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
        env -i DISPLAY="$DISPLAY" HOME="$home" \
        XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb PATH="$root/usr/bin:/usr/bin:/bin" \
        pyramona >/dev/null 2>"$home/stderr") &
}
wait_for_window() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name '^Pyramona$' 2>/dev/null | wc -l | grep -qx "$1" && return 0
        sleep 0.05
    done
    fail "$1 windows did not appear"
}
start root
first=$!
wait_for_window 1
start nobody
second=$!
wait_for_window 2
kill -TERM "$first" "$second"
for pid in "$first" "$second"; do
    wait "$pid" || fail "a copy did not end cleanly: $(cat "$scratch"/home-*/stderr)"
done
for user in root nobody; do
    grep -qx 'Count=2' "$scratch/home-$user/.local/state/pyramona/work.ini" ||
        fail "$user's count is not in $user's state folder"
done
[[ -z $(find "$root" -name work.ini) ]] || fail "a count was written under the install"

dpkg --root="$root" --force-depends --force-script-chrootless --purge pyramona >/dev/null 2>&1 ||
    fail "dpkg could not purge the package"
left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o -type f -print)
[[ -z $left ]] || fail "the purge left: $left"
[[ -f $scratch/home-nobody/.local/state/pyramona/work.ini ]] || fail "the purge took a user's count"
echo "package test: passed"
