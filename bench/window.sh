#!/usr/bin/env bash
# The real program under the current X display: the time from its start until its window is
# shown, and its peak resident memory while it searches (GNU time). Runs it RUNS times from a
# fresh directory each and prints the median and the range of both.
set -euo pipefail
executable=$(realpath "$1")
runs=${RUNS:-5}

median_and_range() { sort -n | awk '{ v[NR] = $1 } END { printf "median %s, min %s, max %s", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

starts=()
peaks=()
for _ in $(seq "$runs"); do
    directory=$(mktemp -d)
    cp "$executable" "$directory/pyramona"
    printf '[Progress]\nCount=1000000000000\n' >"$directory/work.ini"
    begin=$(date +%s%N)
    /usr/bin/time -v -o "$directory/time.txt" "$directory/pyramona" 2>/dev/null &
    timer=$!
    until window=$(xdotool search --onlyvisible --name '^Pyramona$' 2>/dev/null | head -n 1) && [[ -n $window ]]; do
        sleep 0.005
    done
    shown=$(date +%s%N)
    starts+=("$(((shown - begin) / 1000000))")
    xdotool mousemove --window "$window" 124 60 click 1
    sleep 5
    kill -TERM $(pgrep -P "$timer") 2>/dev/null || true  # the program: time's own child
    wait
    peaks+=("$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$directory/time.txt")")
    rm -rf "$directory"
done
echo "window shown after start (ms): $(printf '%s\n' "${starts[@]}" | median_and_range)"
echo "peak resident memory while searching (MiB): $(printf '%s\n' "${peaks[@]}" | median_and_range)"
