#!/usr/bin/env bash
# scripts/install.sh [PREFIX]: sets up, builds the release and installs Pyramona into PREFIX
# (~/.local when not given): the program in PREFIX/lib/pyramona, where its progress file
# work.ini is kept, a link PREFIX/bin/pyramona, the desktop entry, the icons and the AppStream
# metainfo. What was installed is listed in build/install/install_manifest.txt.
set -euo pipefail
prefix=$(realpath -m "${1:-$HOME/.local}")
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build/install -G Ninja -DCMAKE_BUILD_TYPE=Release -DPYRAMONA_UI=ON \
    -DPYRAMONA_TESTS=OFF >/dev/null
if ! cmake --build build/install --target pyramona >build/install.log 2>&1; then
    cat build/install.log
    exit 1
fi
cmake --install build/install --prefix "$prefix" >/dev/null

# The progress is written beside the executable: a folder its user cannot write keeps none.
folder=$prefix/lib/pyramona
if [[ ! -w $folder ]] || { [[ $(id -u) -eq 0 && $prefix != "$HOME"/* ]]; }; then
    echo "install: warning: $folder is not writable by an ordinary user, so Pyramona cannot keep its progress there (every close would fail to save); install into a folder of the user's own, such as ~/.local" >&2
fi
echo "install: Pyramona is in $prefix; start it from the menu or with $prefix/bin/pyramona"
