#!/usr/bin/env bash
# cross-check.sh [ARCH...]: builds core/ and progress/ with their tests by Debian's cross
# compiler for each Debian architecture named (by default i386, armel, armhf, arm64 and s390x,
# the last big-endian), with warnings as errors, and runs the tests under qemu-user. Installs
# the cross compilers and qemu-user first (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
architectures=("$@")
[[ ${#architectures[@]} -gt 0 ]] || architectures=(i386 armel armhf arm64 s390x)

# triplet ARCH: the GNU triplet of Debian's cross compiler for ARCH, and qemu's name for it.
triplet() {
    case $1 in
        i386) echo "i686-linux-gnu i386" ;;
        armel) echo "arm-linux-gnueabi arm" ;;
        armhf) echo "arm-linux-gnueabihf arm" ;;
        arm64) echo "aarch64-linux-gnu aarch64" ;;
        s390x) echo "s390x-linux-gnu s390x" ;;
        ppc64el) echo "powerpc64le-linux-gnu ppc64le" ;;
        mips64el) echo "mips64el-linux-gnuabi64 mips64el" ;;
        riscv64) echo "riscv64-linux-gnu riscv64" ;;
        *) echo "cross-check: no cross compiler known for $1" >&2; return 1 ;;
    esac
}

packages=(cmake ninja-build libgtest-dev qemu-user)
for arch in "${architectures[@]}"; do
    read -r gnu _ <<<"$(triplet "$arch")"
    packages+=("g++-$gnu")
done
missing=()
for package in "${packages[@]}"; do
    [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) == "install ok installed" ]] ||
        missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    echo "cross-check: installing ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" \
        >/dev/null
fi

mkdir -p build
failed=()
for arch in "${architectures[@]}"; do
    read -r gnu qemu <<<"$(triplet "$arch")"
    build=build/cross-$arch
    # Debian 12's qemu-i386 hangs in the first pthread_create of a program linked dynamically
    # against the cross compiler's libraries (run with -L; the same program in an i386 root
    # does not), and the kernel may run no 32-bit program of its own: i386's tests are linked
    # statically.
    link=()
    [[ $arch == i386 ]] && link=(-DCMAKE_EXE_LINKER_FLAGS=-static)
    echo "== cross $arch ($gnu, under qemu-$qemu)"
    if ! cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
            -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$qemu" \
            -DCMAKE_CXX_COMPILER="$gnu-g++" -DCMAKE_C_COMPILER="$gnu-gcc" \
            -DCMAKE_FIND_ROOT_PATH="/usr/$gnu" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
            -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
            "-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-$qemu;-L;/usr/$gnu" \
            "${link[@]}" -DPYRAMONA_UI=OFF -DPYRAMONA_PROGRAM_TESTS=OFF >"$build.log" 2>&1 ||
        ! cmake --build "$build" >>"$build.log" 2>&1; then
        tail -n 40 "$build.log"
        failed+=("$arch")
        continue
    fi
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^TeardownTest$' ||
        failed+=("$arch")
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "cross-check: failed on ${failed[*]}" >&2
    exit 1
fi
echo "cross-check: core and progress passed on ${architectures[*]}"
