#!/usr/bin/env bash
# install_test.sh BUILD: installs BUILD into a temporary prefix (with a space in its path),
# and into a second one, validates what a desktop reads, starts the installed program through its link under Xvfb with
# a window manager, closes it the way a user does, and expects work.ini beside the real
# executable and nowhere else; then uninstalls it, which keeps only that work.ini. Also, as root,
# expects scripts/install.sh run through sudo to refuse and change nothing.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/my prefix"
mkdir -p "$scratch/home" "$scratch/cwd" "$scratch/runtime"
chmod 700 "$scratch/runtime"

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -L $prefix/bin/pyramona ]] || fail "bin/pyramona is no link"
[[ $(readlink -f "$prefix/bin/pyramona") == "$prefix/lib/pyramona/pyramona" ]] ||
    fail "bin/pyramona does not lead to lib/pyramona/pyramona"
desktop-file-validate "$prefix/share/applications/pyramona.desktop"
"$source/desktop/tests/validate_metainfo.sh" "$prefix/share/metainfo/cz.pyramona.pyramona.metainfo.xml" ||
    fail "the metainfo does not validate"
# Each install's desktop entry starts that install's program, whatever was installed before from
# the same build, quoted where its path holds a space.
second="$scratch/second"
cmake --install "$build" --prefix "$second" >/dev/null
for entry in "$prefix" "$second"; do
    desktop-file-validate "$entry/share/applications/pyramona.desktop"
done
[[ $(grep '^Exec=' "$prefix/share/applications/pyramona.desktop") == "Exec=\"$prefix/bin/pyramona\"" ]] ||
    fail "the first entry says $(grep '^Exec=' "$prefix/share/applications/pyramona.desktop")"
[[ $(grep '^Exec=' "$second/share/applications/pyramona.desktop") == "Exec=$second/bin/pyramona" ]] ||
    fail "the second entry says $(grep '^Exec=' "$second/share/applications/pyramona.desktop")"
for size in 16 24 32 48 64 128 256; do
    [[ -f $prefix/share/icons/hicolor/${size}x${size}/apps/pyramona.png ]] || fail "no ${size}px icon"
done
[[ -f $prefix/share/icons/hicolor/scalable/apps/pyramona.svg ]] || fail "no scalable icon"

# Under a window manager, as a user sees it: the window must not offer to be maximized.
cat >"$scratch/session.sh" <<'SESSION'
set -euo pipefail
# Each wait allows 30 s, as a machine busy with the other tests (under AddressSanitizer) may
# take more than 10 s to start the window manager or the program.
openbox >/dev/null 2>&1 &
manager=$!
for _ in $(seq 600); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.05
done
"$PROGRAM" &
program=$!
for _ in $(seq 600); do
    window=$(wmctrl -l 2>/dev/null | awk '$NF == "Pyramona" { print $1; exit }' || true)
    [[ -n $window ]] && break
    sleep 0.05
done
alive() { kill -0 "$1" 2>/dev/null && echo runs || echo "has ended"; }
[[ -n $window ]] || {
    echo "install test: the window did not appear; the program $(alive "$program")," \
        "openbox $(alive "$manager"); the windows: $(wmctrl -l 2>&1 | tr '\n' ';')" >&2
    exit 1
}
if xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE; then
    echo "install test: the window manager offers to maximize the window" >&2
    exit 1
fi
wmctrl -i -c "$window"
wait "$program"
SESSION
# -noreset, as the program test's server: the server does not reset whenever its last client
# leaves, as a wmctrl may before openbox has connected.
(cd "$scratch/cwd" && HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=xcb \
    PROGRAM=$prefix/bin/pyramona xvfb-run -a -s "-noreset -screen 0 800x600x24" timeout 90 \
    bash "$scratch/session.sh")

found=$(find "$scratch" -name work.ini)
[[ $found == "$prefix/lib/pyramona/work.ini" ]] || fail "work.ini found at: ${found:-nowhere}"
grep -qx 'Count=2' "$found" || fail "work.ini holds no count"

"$source/scripts/uninstall.sh" "$prefix" >/dev/null
left=$(cd "$prefix" && find . | LC_ALL=C sort | tr '\n' ' ')
[[ $left == ". ./lib ./lib/pyramona ./lib/pyramona/work.ini " ]] ||
    fail "the uninstall left: $left"

if [[ $(id -u) -eq 0 ]]; then
    before=$(ls -a "$source" "$source/build")
    if SUDO_USER=somebody "$source/scripts/install.sh" "$scratch/other" 2>"$scratch/sudo.err"; then
        fail "through sudo, the install did not refuse"
    fi
    grep -q "nothing was changed" "$scratch/sudo.err" || fail "through sudo: $(cat "$scratch/sudo.err")"
    [[ $(ls -a "$source" "$source/build") == "$before" && ! -e $scratch/other ]] ||
        fail "through sudo, the install changed something"
fi
echo "install test: passed"
