#!/usr/bin/env bash
# scripts/uninstall.sh [--progress] [PREFIX]: removes what scripts/install.sh installed into
# PREFIX (~/.local when not given), as PREFIX/lib/pyramona/installed-files lists it, and the
# folders that leaves empty. The progress, PREFIX/lib/pyramona/work.ini, stays unless --progress
# is given.
set -euo pipefail
progress=keep
if [[ ${1:-} == --progress ]]; then
    progress=remove
    shift
fi
prefix=$(realpath -m "${1:-$HOME/.local}")
list=$prefix/lib/pyramona/installed-files
if [[ ! -f $list ]]; then
    echo "uninstall: no Pyramona installed in $prefix ($list is missing)" >&2
    exit 1
fi
[[ $progress == remove ]] && rm -f -- "$prefix/lib/pyramona/work.ini"

# One path a line, relative to PREFIX; the list itself is the last one.
folders=()
while IFS= read -r path; do
    [[ -n $path ]] || continue
    rm -f -- "$prefix/$path"
    folders+=("$(dirname -- "$path")")
done <"$list"
# The folders left empty, deepest first, up to PREFIX itself, which stays.
for folder in "${folders[@]}"; do
    while [[ $folder != . ]]; do
        rmdir -- "$prefix/$folder" 2>/dev/null || break
        folder=$(dirname -- "$folder")
    done
done
echo "uninstall: Pyramona removed from $prefix"
