#!/usr/bin/env bash
# reproducible_test.sh SOURCE: builds the release of pyramona.exe and its installer, as
# scripts/windows.sh does, twice: from two copies of the source tree SOURCE in two folders of
# different names and depths under this test's HOME (from isolated.sh), one after the other, so
# at different times. Both files must be the same, byte for byte; the test prints their SHA-256
# sums, and where they differ, the first differing bytes.
set -euo pipefail
source=$(realpath "$1")
version=$(sed -n 's/^project(Pyramona VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
setup=pyramona-$version-setup.exe

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# copy_source FOLDER: the source tree, without its build folders, in FOLDER: the files git knows
# (as they are in the work tree, new ones included), or everything else but build*/ where SOURCE
# is no git work tree.
copy_source() {
    mkdir -p "$1"
    if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
        (cd "$source" && git ls-files -z --cached --others --exclude-standard |
            xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
            xargs -0 cp --parents -t "$1")
    else
        tar -C "$source" --exclude='./build*' -cf - . | tar -C "$1" -xf -
    fi
}

# build NAME SOURCE-FOLDER BUILD-FOLDER: the release of both files, as scripts/windows.sh makes it.
build() {
    local start=$EPOCHREALTIME
    copy_source "$2"
    if ! cmake -S "$2" -B "$3" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release -DPYRAMONA_TESTS=OFF >"$3.log" 2>&1 ||
        ! cmake --build "$3" -j 2 --target pyramona pyramona_installer >>"$3.log" 2>&1; then
        fail "expected the $1 build in $3 to succeed, it said: $(tail -n 20 "$3.log")"
    fi
    echo "$1 build, from $2 at $(date -u +%T): $(awk "BEGIN { printf \"%.1f\", $EPOCHREALTIME - $start }") s"
}

first=$HOME/first
second=$HOME/a/second/folder
build first "$first/pyramona" "$first/build"
# A second later at least, whatever the build's own speed: a time written into either file
# differs.
sleep 1
build second "$second/source" "$second/b"

for file in windows/pyramona.exe "windows/installer/$setup"; do
    one=$first/build/$file
    two=$second/b/$file
    sha256sum "$one" "$two"
    cmp -s "$one" "$two" ||
        fail "expected $(basename "$file") to be the same in both builds, they differ in" \
            "$(cmp -l "$one" "$two" 2>&1 | wc -l) bytes, first (offset, octal bytes):" \
            "$(cmp -l "$one" "$two" 2>&1 | head -n 5 | paste -sd ' ')"
done
echo "PASS"
