#!/usr/bin/env bash
# The test helpers' teardown, whatever the temporary folder is called: isolated.sh removes its
# folder also when the test it runs is killed past its timeout (SIGKILL, which no trap sees),
# and debian_root_remove unmounts and removes a system whose folder has a blank, a tab or a
# backslash in its name. The second takes root.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "teardown test: $*" >&2; exit 1; }
parent=$(mktemp -d)
trap 'rm -rf "$parent"' EXIT

# wait_gone PATH: true once PATH is gone, within 10 s.
wait_gone() {
    local _
    for _ in $(seq 100); do
        [[ -e $1 ]] || return 0
        sleep 0.1
    done
    return 1
}

tmp="$parent/tmp with a blank"
mkdir "$tmp"
TMPDIR=$tmp "$source/testing/isolated.sh" bash -c 'echo "$HOME" >"$1/home"; kill -KILL $PPID' \
    _ "$parent" || true
home=$(cat "$parent/home")
[[ $home == "$tmp"/pyramona-test.*/home ]] || fail "isolated.sh gave the home $home"
wait_gone "$(dirname "$home")" || fail "isolated.sh, killed, left $(dirname "$home")"

if [[ $(id -u) -ne 0 ]]; then
    echo "teardown test: debian_root_remove left out, as it takes root"
    exit 0
fi
. "$source/scripts/debian-root.sh"
for name in 'root with a blank' $'root\twith a tab' 'root\with a backslash'; do
    DEBIAN_ROOT="$parent/$name"
    mkdir -p "$DEBIAN_ROOT/proc" "$DEBIAN_ROOT/dev"
    mount -t tmpfs none "$DEBIAN_ROOT/proc"
    mount -t tmpfs none "$DEBIAN_ROOT/dev"
    mkdir "$DEBIAN_ROOT/dev/inner"
    mount -t tmpfs none "$DEBIAN_ROOT/dev/inner"
    root=$DEBIAN_ROOT
    debian_root_remove || fail "debian_root_remove failed for '$name'"
    [[ ! -e $root ]] || fail "debian_root_remove left '$root'"
    while read -r _ target _; do
        printf -v target '%b' "${target//\\/\\0}"
        [[ $target != "$root"/* ]] || fail "debian_root_remove left $target mounted"
    done </proc/self/mounts
done
echo "teardown test: passed"
