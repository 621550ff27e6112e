#!/usr/bin/env bash
# wine.sh PREFIX COMMAND ARGS...: runs the Windows program COMMAND under Wine, in the Wine prefix
# PREFIX, a folder of the build's own (never the user's ~/.wine). The first run makes the prefix;
# runs started beside it wait until it is made. Ends with COMMAND's exit status.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
# Made under a lock of its own, so that two tests never make it at once; a prefix whose making
# was cut off has no mark and is made again.
(
    flock 9
    if [[ ! -e $prefix/.made ]]; then
        rm -rf "$prefix"
        wine wineboot --init >/dev/null 2>&1
        wineserver --wait
        touch "$prefix/.made"
    fi
) 9>"$prefix.lock"
# The temporary folder each run had, where Debian's Wine puts its server's folder: wine_end.sh
# removes it there.
temporary=${TMPDIR:-/tmp}
grep -qxF -- "$temporary" "$prefix.tmpdirs" 2>/dev/null || echo "$temporary" >>"$prefix.tmpdirs"
exec wine "$@"
