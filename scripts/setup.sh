#!/usr/bin/env bash
# Installs the Debian packages Pyramona needs to build, test and run.
# Does nothing when all of them are present; uses sudo only when not root.
set -euo pipefail

packages=(
    g++ clang libclang-rt-14-dev cmake ninja-build
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-qpa-plugins qt6-wayland
    xvfb xauth libx11-dev libxtst-dev imagemagick xdotool time
    openbox wmctrl x11-utils desktop-file-utils appstream
    fonts-liberation
    debhelper dpkg-dev fakeroot lintian
    sway wtype grim libwayland-dev wayland-protocols python3
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "setup: missing packages (${missing[*]}) and neither root nor sudo to install them" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}"
if ! { "${as_root[@]}" apt-get update -qq &&
       "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
           apt-get install -y -qq "${missing[@]}" >/dev/null; }; then
    echo "setup: could not install ${missing[*]} with apt-get" >&2
    exit 1
fi
