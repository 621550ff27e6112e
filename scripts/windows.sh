#!/usr/bin/env bash
# windows.sh: sets up and builds Pyramona for 64-bit Windows 10 and 11, cross-compiled on Debian:
# build/windows-release/pyramona.exe, one program with nothing beside it (put it in a folder of its
# own, a USB stick will do: it keeps its count in work.ini beside it), and its installer,
# build/windows-release/pyramona-<version>-setup.exe (NSIS), which installs it for the user or for
# all users, with a Start menu entry and an uninstaller; and build/windows-release/SHA256SUMS,
# their SHA-256 sums. The same commit gives the same two files, byte for byte, wherever and
# whenever it is built, so that anyone can build it and compare the sums with a download's.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/windows-release
cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DPYRAMONA_TESTS=OFF >/dev/null
cmake --build "$build" --target pyramona pyramona_installer >/dev/null
cp "$build/windows/pyramona.exe" "$build/pyramona.exe"
echo "windows: $build/pyramona.exe ($(stat -c %s "$build/pyramona.exe") bytes)"
version=$(sed -n 's/^project(Pyramona VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=pyramona-$version-setup.exe
cp "$build/windows/installer/$setup" "$build/$setup"
echo "windows: $build/$setup ($(stat -c %s "$build/$setup") bytes)"
(cd "$build" && sha256sum pyramona.exe "$setup" >SHA256SUMS)
echo "windows: $build/SHA256SUMS:"
cat "$build/SHA256SUMS"
