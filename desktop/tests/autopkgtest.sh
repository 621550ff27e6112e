#!/usr/bin/env bash
# autopkgtest.sh DEB: runs the package's autopkgtest (debian/tests) against DEB, as root, with the
# null virtualisation, inside a fresh minimal system of this machine's own release: the package
# and what its tests need are installed there, never on this machine. Takes root.
set -euo pipefail
deb=$(realpath "$1")
source=$(cd "$(dirname "$0")/../.." && pwd)
. "$source/scripts/debian-root.sh"

trap debian_root_remove EXIT
debian_root_make "$(. /etc/os-release && echo "$VERSION_CODENAME")"
work=$DEBIAN_ROOT/tmp/autopkgtest
mkdir -p "$work/source"
cp "$deb" "$work/"
cp -r "$source/debian" "$work/source/"
debian_root_run bash -euo pipefail -c '
    apt-get update -qq
    apt-get install -y -qq autopkgtest >/dev/null
    cd /tmp/autopkgtest
    if ! autopkgtest --no-built-binaries ./*.deb source/ -- null >log 2>&1; then
        cat log
        exit 1
    fi
    sed -n "/@@@@@@* summary/,\$p" log | sed -n "s/^\([^ ]* \{1,\}\(PASS\|SKIP\)\)/autopkgtest: \1/p"'
