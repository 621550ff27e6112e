#!/usr/bin/env bash
# Sets up, builds (-O2, as the benchmarks measure it) and starts Pyramona. The program keeps
# its progress in "work.ini" beside the executable, build/release/ui/work.ini, so each start
# resumes where the last one ended.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# The window needs a display: a Wayland session's, natively, or an X one.
if [[ -z "${WAYLAND_DISPLAY:-}" && -z "${DISPLAY:-}" ]]; then
    echo "pyramona: no display to open the window on (neither WAYLAND_DISPLAY nor DISPLAY is set); without one, run: xvfb-run -a scripts/run.sh" >&2
    exit 1
fi
if [[ -z "${WAYLAND_DISPLAY:-}" ]] && ! xdpyinfo >/dev/null 2>&1; then
    echo "pyramona: the X display $DISPLAY cannot be reached; check DISPLAY, or run without one: xvfb-run -a scripts/run.sh" >&2
    exit 1
fi
# Qt keeps its runtime files there and warns at every start without it.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAMONA_UI=ON \
    -DPYRAMONA_TESTS=OFF >/dev/null
if ! cmake --build build/release --target pyramona >build/release.log 2>&1; then
    cat build/release.log
    exit 1
fi
exec build/release/ui/pyramona
