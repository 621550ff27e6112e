#!/usr/bin/env bash
# Installs the Debian packages Pyramona needs to build, test and run.
# Does nothing when all of them are present; uses sudo only when not root.
set -euo pipefail

packages=(
    g++ clang libclang-rt-dev cmake ninja-build pkgconf
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-qpa-plugins qt6-wayland qt6-gtk-platformtheme libglib2.0-dev
    xvfb xauth libx11-dev libxcb1-dev libxtst-dev imagemagick xdotool time
    openbox wmctrl x11-utils desktop-file-utils appstream
    fonts-liberation
    debhelper dpkg-dev fakeroot lintian
    sway wtype grim libwayland-dev wayland-protocols python3
    qemu-user mutter dbus-daemon at-spi2-core python3-pyatspi
    g++-mingw-w64-x86-64-posix strace nsis dosfstools exfatprogs exfat-fuse
)
# From Debian 13 on, Qt reconnects to a restarted compositor: the Wayland test restarts KWin.
# Wine runs the Windows build's tests on the releases Pyramona supports, Debian 12 and 13.
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
[[ $release == 12 ]] || packages+=(kwin-wayland)
[[ $release != 12 && $release != 13 ]] || packages+=(wine wine64)
# Offered by some releases alone: FAT in user space, for the carried count's FAT32 case on a
# kernel without vfat (exfat-fuse is its exFAT case's); Wine, which Debian testing has been
# without at times (there the Windows build is built, and its tests left out, as test.sh says).
offered() {
    local candidate
    candidate=$(apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" { print $2 }')
    [[ -n $candidate && $candidate != "(none)" ]]
}
for package in fusefat wine wine64; do
    offered "$package" && packages+=("$package")
done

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
"${as_root[@]}" apt-get update -qq || { echo "setup: apt-get update failed" >&2; exit 1; }
# A release that lacks a package is named with what to do, rather than left to fail inside apt.
unavailable=()
for package in "${missing[@]}"; do
    offered "$package" || unavailable+=("$package")
done
if [[ ${#unavailable[@]} -gt 0 ]]; then
    release=$(. /etc/os-release && echo "${PRETTY_NAME:-this system}")
    echo "setup: $release offers no package ${unavailable[*]}: Pyramona is built and tested on" \
        "Debian 12 and 13; check that the apt sources name the release's main archive" \
        "(apt-cache policy ${unavailable[0]}), or install the equivalent by hand" >&2
    exit 1
fi
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq "${missing[@]}" >/dev/null; then
    echo "setup: could not install ${missing[*]} with apt-get" >&2
    exit 1
fi
