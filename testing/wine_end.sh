#!/usr/bin/env bash
# wine_end.sh PREFIX: ends the Wine server of the Wine prefix PREFIX, which wine.sh made for this
# build's tests, and every Windows program still running in it, then removes the prefix. Nothing
# of any other prefix is touched.
set -uo pipefail
prefix=$1
[[ -d $prefix ]] || exit 0
WINEPREFIX=$prefix wineserver -k 2>/dev/null
WINEPREFIX=$prefix wineserver --wait 2>/dev/null
rm -rf "$prefix" "$prefix.lock"
