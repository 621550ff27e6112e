#!/usr/bin/env bash
# wine_end.sh PREFIX: ends the Wine server of the Wine prefix PREFIX, which wine.sh made for this
# build's tests, and every Windows program still running in it, then removes the prefix and the
# server's folder in each temporary folder the prefix's programs ran with. Nothing of any other
# prefix is touched.
set -uo pipefail
prefix=$1
[[ -d $prefix ]] || exit 0
WINEPREFIX=$prefix wineserver -k 2>/dev/null
WINEPREFIX=$prefix wineserver --wait 2>/dev/null
# Debian's Wine keeps the server's socket in a folder of the temporary folder, wine-XXXXXX,
# named in the prefix's file "wineserver" (a copy of the prefix names the same one): in it, one
# folder per prefix, server-DEVICE-INODE, which the server leaves behind when it ends. Its own
# goes, and the wine-XXXXXX around it once nothing else is in there. Where the user has a
# runtime folder, /run/user/UID, the servers' folders lie in its wine/ instead.
own=server-$(stat -c %D "$prefix")-$(printf %x "$(stat -c %i "$prefix")")
rm -rf "/run/user/$(id -u)/wine/$own"
if [[ -s $prefix/wineserver ]]; then
    server=$(cat "$prefix/wineserver")
    { echo "${TMPDIR:-/tmp}"; cat "$prefix.tmpdirs" 2>/dev/null; } | sort -u |
        while IFS= read -r folder; do
            [[ -d $folder/$server ]] || continue
            rm -rf "${folder:?}/$server/$own"
            rmdir "$folder/$server" 2>/dev/null
        done
fi
rm -rf "$prefix" "$prefix.lock" "$prefix.tmpdirs"
