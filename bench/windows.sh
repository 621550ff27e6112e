#!/usr/bin/env bash
# windows.sh LINUX_BUILD WINDOWS_BUILD: the Windows build under Wine against the Linux build, each
# with its bench/rate_bench and bench/idle_search built from the same source.
# - The search's rate from 10^9 and 10^12: 15 rounds, each build once a round, the first of them
#   alternating, both pinned to the same processor; each build's median values/s and the median
#   of the rounds' ratios (Windows over Linux), with their range.
# - The system calls the Windows program makes while its loop runs: strace attached to it, where
#   strace is installed.
# - The share of one core the search gets beside an ordinary busy program
#   (LINUX_BUILD/bench/command_share_bench), and the policy and nice value of its thread.
# Wine runs in WINDOWS_BUILD/wine-prefix, its server and services started before the measurements,
# not pinned to the processor they use, and ended after them. Takes about a minute.
set -euo pipefail
linux=$(realpath "$1")/bench
windows=$(realpath "$2")/bench
prefix=$(realpath "$2")/wine-prefix
cd "$(dirname "$0")/.."
processor=$(($(nproc) - 1))
rounds=15

testing/wine.sh "$prefix" cmd /c exit # makes the prefix, the first time
export WINEPREFIX=$prefix WINEDEBUG=-all
wineserver -w
work=$(mktemp -d)
# Ends the Wine programs of the build's prefix alone.
trap 'WINEPREFIX=$prefix wineserver -k; rm -rf "$work"' EXIT
wineserver -p
testing/wine.sh "$prefix" cmd /c exit # starts Wine's services, which then run on any processor

run_rates() { # BUILD-NAME COMMAND...: one round of one build, into $work/BUILD-NAME.EXPONENT
    local name=$1 line
    shift
    taskset -c "$processor" "$@" | tr -d '\r' | while read -r line; do
        case $line in
        path\ *) echo "${line#path }" >"$work/$name.path" ;;
        10^*) echo "${line#* }" >>"$work/$name.${line%% *}" ;;
        esac
    done
}
for ((round = 0; round < rounds; round++)); do
    if ((round % 2 == 0)); then
        run_rates linux "$linux/rate_bench"
        run_rates windows testing/wine.sh "$prefix" "$windows/rate_bench.exe"
    else
        run_rates windows testing/wine.sh "$prefix" "$windows/rate_bench.exe"
        run_rates linux "$linux/rate_bench"
    fi
done
echo "the search's rate, $rounds rounds side by side on processor $processor (median values/s):"
median() { sort -g | sed -n "$(((rounds + 1) / 2))p"; }
printf '%-6s %16s %16s %24s\n' start "linux ($(<"$work/linux.path"))" \
    "windows ($(<"$work/windows.path"))" "windows / linux (range)"
for exponent in '10^9' '10^12'; do
    paste "$work/linux.$exponent" "$work/windows.$exponent" | awk '{ print $2 / $1 }' |
        sort -g >"$work/ratios"
    printf '%-6s %14.2f M %14.2f M %10.3f (%.3f–%.3f)\n' "$exponent" \
        "$(median <"$work/linux.$exponent" | awk '{ print $1 / 1e6 }')" \
        "$(median <"$work/windows.$exponent" | awk '{ print $1 / 1e6 }')" \
        "$(median <"$work/ratios")" "$(head -1 "$work/ratios")" "$(tail -1 "$work/ratios")"
done

# Attached a second after the start, for 2.5 s: the loops from 10^9 and 10^12 both run then.
# The one call that writes the line it prints between them is left out.
count_system_calls() {
    taskset -c "$processor" testing/wine.sh "$prefix" "$windows/rate_bench.exe" 2 >"$work/out" &
    sleep 1
    timeout -s INT 2.5 strace -f -qq -p $! -o "$work/strace" || true
    wait $!
    local calls
    calls=$(awk '!/ write\([0-9]+, "10\^/ { sub(/\(.*/, "", $2); print $2 }' "$work/strace" |
        sort | uniq -c | xargs)
    echo "system calls of the Windows program in 2.5 s of its loop (strace): ${calls:-none}"
}
if command -v strace >/dev/null; then
    count_system_calls
else
    echo "no strace: the Windows program's system calls are not counted"
fi

echo "the search beside a busy program:"
"$linux/command_share_bench" "$linux/idle_search" 10 | sed -n '/values\/s/!s/^/  linux:   /p'
"$linux/command_share_bench" testing/wine.sh "$prefix" "$windows/idle_search.exe" 10 |
    sed -n '/values\/s/!s/^/  windows: /p'
