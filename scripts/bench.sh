#!/usr/bin/env bash
# Sets up, builds (-O2, for any x86-64) and runs the benchmarks: the search loop against the
# machine's own limit, the cost of the tetrahedral test, the worker's overhead, how far the
# search gives way to other programs, the time a checkpoint of the count takes, and the
# window's start-up time, memory and refresh (also while checkpoints run); then the Windows
# build's search under Wine beside the Linux build's (bench/windows.sh).
# Takes about nine minutes. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAMONA_UI=ON \
    -DPYRAMONA_TESTS=OFF -DPYRAMONA_BENCHMARKS=ON >/dev/null
if ! cmake --build build/bench >build/bench.log 2>&1; then
    cat build/bench.log
    exit 1
fi

echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | xargs)"
# Pinned to one processor, so that the figures measured side by side come from the same core.
taskset -c "$(($(nproc) - 1))" build/bench/bench/search_bench --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_counters_tabular=true
build/bench/bench/share_bench
build/bench/bench/checkpoint_bench
XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)} build/bench/bench/refresh_bench 2>/dev/null
xvfb-run -a -s "-noreset -screen 0 800x600x24" bench/window.sh build/bench/ui/pyramona

# Only the benchmarks' programs and the core are built for Windows: the rest is not measured.
cmake -S . -B build/windows-bench -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DPYRAMONA_TESTS=OFF -DPYRAMONA_BENCHMARKS=ON >/dev/null
if ! cmake --build build/windows-bench --target rate_bench idle_search \
    >build/windows-bench.log 2>&1; then
    cat build/windows-bench.log
    exit 1
fi
bench/windows.sh build/bench build/windows-bench
