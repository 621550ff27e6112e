#!/usr/bin/env bash
# Sets up, builds and runs every test of Pyramona, in five builds of their own: a plain one, one
# under AddressSanitizer and UndefinedBehaviorSanitizer, one under ThreadSanitizer, the fuzzers
# (bounded runs), and the Windows program with its tests under Wine; then builds the Debian
# package (running its build-time tests), checks it with lintian, tests it in a throw-away root
# and runs its autopkgtest in a fresh system of this release. Any failure, compiler warning, sanitizer finding or lintian error or warning fails the
# run; every step runs even when an earlier one failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export QT_QPA_PLATFORM=offscreen

# Every test runs with a home and XDG folders of its own (testing/isolated.sh): the folders
# where the running user's own copy of Pyramona keeps its count and its claim are checked to be
# byte for byte as they were when the tests end.
user_folders=("${XDG_STATE_HOME:-$HOME/.local/state}/pyramona")
[[ -n ${XDG_RUNTIME_DIR:-} ]] && user_folders+=("$XDG_RUNTIME_DIR/pyramona")
snapshot() {
    local folder
    for folder in "${user_folders[@]}"; do
        [[ -e $folder ]] || { echo "$folder: none"; continue; }
        find "$folder" -printf '%p %y %m %s %T@\n' | LC_ALL=C sort
        find "$folder" -type f -exec sha256sum {} + | LC_ALL=C sort
    done
}
before=$(snapshot)

# The tests end only what they started: a process named like each compositor they start, of the
# user they run it as (nobody, when the tests run as root), as on the user's own desktop, is
# started before them and must still run after them. Ended by its id when the tests end.
decoy_user=$(id -un)
[[ $(id -u) -eq 0 ]] && decoy_user=nobody
decoys=$(mktemp -d)
chmod 755 "$decoys"
decoy_pids=()
decoy_names=()
stop_decoys() {
    [[ ${#decoy_pids[@]} -eq 0 ]] || kill "${decoy_pids[@]}" 2>/dev/null || true
    rm -rf "$decoys"
}
trap stop_decoys EXIT
for name in kwin_wayland sway; do
    cp "$(command -v sleep)" "$decoys/$name"
    if [[ $decoy_user == "$(id -un)" ]]; then
        "$decoys/$name" infinity &
    else
        setpriv --reuid="$decoy_user" --regid="$(id -g "$decoy_user")" --clear-groups \
            "$decoys/$name" infinity &
    fi
    decoy_pids+=($!)
    decoy_names+=("$name")
done

# build_only NAME TESTS CMAKE-ARGS...: configures and builds build/NAME.
build_only() {
    local name=$1
    shift 2
    echo "== $name"
    cmake -S . -B "build/$name" -G Ninja -Wno-dev -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
    if ! cmake --build "build/$name" >"build/$name.log" 2>&1; then
        cat "build/$name.log"
        return 1
    fi
}

# build_and_test NAME TESTS CMAKE-ARGS...: build_only, then runs the build's tests (only those
# whose names match the regular expression TESTS, when given).
build_and_test() {
    local name=$1 tests=$2
    build_only "$@" || return 1
    ctest --test-dir "build/$name" --output-on-failure -j "$(nproc)" ${tests:+-R "$tests"}
}

# The builds to make, all of them unless PYRAMONA_TEST_BUILDS names some (CI's run on Debian
# testing, where the sanitizers' builds would not fit in its time on a small machine).
builds=${PYRAMONA_TEST_BUILDS:-plain asan tsan fuzz windows package}
wanted() { [[ " $builds " == *" $1 "* ]]; }

sanitize="-fno-omit-frame-pointer -fno-sanitize-recover=all"
failed=()
! wanted plain || build_and_test plain "" -DPYRAMONA_UI=ON || failed+=(plain)
! wanted asan || build_and_test asan "" -DCMAKE_BUILD_TYPE=Debug -DPYRAMONA_UI=ON \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined $sanitize" || failed+=(asan)
# The widget tests bring the user interface, the real Qt post of the hand-over included, under
# ThreadSanitizer. The real program is left out here: the threads Qt starts for itself (D-Bus)
# race inside its own uninstrumented libraries, which ThreadSanitizer cannot see into.
! wanted tsan || build_and_test tsan "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAMONA_UI=ON \
    -DPYRAMONA_PROGRAM_TESTS=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=thread $sanitize" || failed+=(tsan)
! wanted fuzz || build_and_test fuzz "^Fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAMONA_UI=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DPYRAMONA_FUZZ=ON -DFUZZ_SECONDS=30 || failed+=(fuzz)
# The Windows program, cross-compiled, and its tests under Wine, in a Wine prefix of the build's
# own that its last test ends and removes; with the plain build beside it, one work.ini is
# carried between the two programs' count tools.
linux_build=()
wanted plain && linux_build=(-DPYRAMONA_LINUX_BUILD="$PWD/build/plain")
# A release without Wine (Debian testing at times; setup installs it on 12 and 13) builds the
# Windows program, and says that its tests are left out. Where they run, they leave nothing in
# the temporary folder, Wine's server folders included: Debian's Wine keeps each server's socket
# in a folder of /tmp/wine-XXXXXX (of /run/user/UID/wine, where that exists), which stays when
# the server ends. TMPDIR is left as it is: Debian 13's Wine aborts when it is set. A server's
# folder made meanwhile whose server has ended (no socket) is a leftover of these tests, or of
# another run of this machine's at the same time.
wine_server_folders() {
    {
        find "${TMPDIR:-/tmp}" -mindepth 2 -maxdepth 2 -path '*/wine-*/server-*' -type d || true
        find "/run/user/$(id -u)/wine" -mindepth 1 -maxdepth 1 -name 'server-*' -type d || true
    } 2>/dev/null | LC_ALL=C sort
}
windows=(windows "" -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake "${linux_build[@]}")
if ! wanted windows; then
    :
elif command -v wine >/dev/null; then
    servers_before=$(wine_server_folders)
    build_and_test "${windows[@]}" -DPYRAMONA_TESTS=ON || failed+=(windows)
    left=$(LC_ALL=C comm -13 <(echo "$servers_before") <(wine_server_folders) |
        while IFS= read -r folder; do [[ -e $folder/socket ]] || echo "$folder"; done)
    if [[ -n $left ]]; then
        echo "test: the Windows tests left Wine's server folders behind:" >&2
        echo "$left" >&2
        failed+=(windows-temporary)
    fi
else
    echo "test: $(. /etc/os-release && echo "$PRETTY_NAME") offers no Wine: the Windows build's" \
        "tests are left out"
    build_only "${windows[@]}" -DPYRAMONA_TESTS=OFF || failed+=(windows)
fi
wanted package && echo "== package"
# The package is built as this user; installing it into a throw-away root, playing two users and
# running its autopkgtest in a system of its own take root (through sudo when not root).
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    as_root=(false)
    echo "test: the package's tests take root, and there is no sudo" >&2
fi
! wanted package || { scripts/package.sh &&
    "${as_root[@]}" desktop/tests/package_test.sh build/package/pyramona_*.deb &&
    "${as_root[@]}" desktop/tests/autopkgtest.sh build/package/pyramona_*.deb; } || failed+=(package)

if [[ $(snapshot) != "$before" ]]; then
    echo "test: the tests changed the user's own folders: ${user_folders[*]}" >&2
    diff <(echo "$before") <(snapshot) >&2 || true
    failed+=(user-folders)
fi

for index in "${!decoy_pids[@]}"; do
    kill -0 "${decoy_pids[index]}" 2>/dev/null && continue
    echo "test: the tests ended a process they did not start: ${decoy_names[index]}" \
        "of $decoy_user" >&2
    failed+=(others-processes)
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "test: failed builds: ${failed[*]}" >&2
    exit 1
fi
echo "test: every build passed (${builds// /, }) in $SECONDS s"
