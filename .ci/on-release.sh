#!/usr/bin/env bash
# on-release.sh SUITE [COMMAND]: runs the README's test command (or the shell code COMMAND) in a
# fresh clone of this repository inside a fresh minimal Debian SUITE (trixie, forky, ...), as a
# newcomer on that release would: only git is added by hand, everything else comes from the
# project's own set-up. Takes root. The system, and every package installed into it, is removed
# when the run ends.
set -euo pipefail
suite=$1
command=${2:-scripts/test.sh}
source=$(cd "$(dirname "$0")/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "on-release: makes and enters a chroot: run as root" >&2; exit 1; }
. "$source/scripts/debian-root.sh"

trap debian_root_remove EXIT
debian_root_make "$suite"
mkdir -p "$DEBIAN_ROOT/mnt/source"
mount --bind -o ro "$source" "$DEBIAN_ROOT/mnt/source"
echo "on-release: Debian $(cat "$DEBIAN_ROOT/etc/debian_version") ($suite), from a fresh clone"
debian_root_run bash -euo pipefail -c '
    apt-get update -qq
    apt-get install -y -qq git >/dev/null
    git config --global --add safe.directory /mnt/source/.git
    git config --global --add safe.directory /mnt/source
    git clone -q /mnt/source /root/pyramona
    cd /root/pyramona
    '"$command"
