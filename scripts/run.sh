#!/usr/bin/env bash
# Sets up, builds (-O2, as the benchmarks measure it) and starts Pyramona. The program keeps
# its progress in "work.ini" beside the executable, build/release/ui/work.ini, so each start
# resumes where the last one ended.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAMONA_UI=ON \
    -DPYRAMONA_TESTS=OFF >/dev/null
if ! cmake --build build/release --target pyramona >build/release.log 2>&1; then
    cat build/release.log
    exit 1
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "pyramona: no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY is set); on a machine without one, run: xvfb-run -a scripts/run.sh" >&2
    exit 1
fi
exec build/release/ui/pyramona
