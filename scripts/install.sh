#!/usr/bin/env bash
# scripts/install.sh [PREFIX]: sets up, builds the release and installs Pyramona for you into
# PREFIX (~/.local when not given): the program in PREFIX/lib/pyramona, a link PREFIX/bin/pyramona,
# the desktop entry, the icons, the AppStream metainfo and the manual page. The progress is kept
# in PREFIX/lib/pyramona/work.ini while you can write there, else in ~/.local/state/pyramona.
# scripts/uninstall.sh removes what this installed.
set -euo pipefail

# Through sudo, this would install into root's home and leave root's files in your checkout.
if [[ $(id -u) -eq 0 && -n ${SUDO_USER:-} ]]; then
    cat >&2 <<MESSAGE
install: run through sudo, this would install Pyramona for root, not for you; nothing was changed.
  To install it for yourself:     scripts/install.sh [PREFIX]   (without sudo)
  To install it for every user:   scripts/package.sh && sudo apt-get install ./build/package/pyramona_*.deb
MESSAGE
    exit 1
fi

prefix=$(realpath -m "${1:-$HOME/.local}")
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build/install -G Ninja -DCMAKE_BUILD_TYPE=Release -DPYRAMONA_UI=ON \
    -DPYRAMONA_TESTS=OFF "-DCMAKE_INSTALL_PREFIX=$prefix" >/dev/null
if ! cmake --build build/install --target pyramona >build/install.log 2>&1; then
    cat build/install.log
    exit 1
fi
cmake --install build/install >/dev/null

# Desktops list the entries in XDG_DATA_HOME and in XDG_DATA_DIRS only.
data_home=$(realpath -m "${XDG_DATA_HOME:-$HOME/.local/share}")
listed=no
IFS=: read -r -a data_dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for folder in "$data_home" "${data_dirs[@]}"; do
    [[ $(realpath -m "$folder") == "$prefix/share" ]] && listed=yes
done
if [[ $listed == no ]]; then
    echo "install: the menu will not list Pyramona, as $prefix/share is not in XDG_DATA_DIRS; add it there at login, for example in ~/.profile: export XDG_DATA_DIRS=\"$prefix/share:\${XDG_DATA_DIRS:-/usr/local/share:/usr/share}\"" >&2
fi
echo "install: Pyramona is in $prefix; start it from the menu or with $prefix/bin/pyramona"
