#!/usr/bin/env bash
# The whole process of `game --headless`, timed from outside: RUNS runs (default 20) for the wall time from the start
# of the process to its end, then as many under /usr/bin/time for the peak resident set size; the minimum and the
# median of each, with the load average before and after, since the machine may be shared.
#   bench/startup/GameStartup.sh [GAME [RUNS [game options...]]]    (GAME defaults to build/main/game)
# Every run must end with status 0; the first one that does not ends the script with its output.
set -euo pipefail

game="${1:-build/main/game}"
runs="${2:-20}"
shift $(($# < 2 ? $# : 2))
if [ ! -x "$game" ]; then
    echo "no program at $game: build it first (ninja -C build game)" >&2
    exit 2
fi
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "RUNS must be a positive whole number, not \"$runs\"" >&2
    exit 2
fi
if [ ! -x /usr/bin/time ]; then
    echo "/usr/bin/time is missing: sudo apt-get install time" >&2
    exit 2
fi

output=$(mktemp)
measure=$(mktemp)
trap 'rm -f "$output" "$measure"' EXIT

# One run; its status is checked. The arguments are the command.
run_checked() {
    if ! "$@" >"$output" 2>&1; then
        echo "a run failed: $*" >&2
        cat "$output" >&2
        exit 1
    fi
}

# The minimum and the median of the numbers on standard input, one a line, with the format for one number.
summarise() {
    sort -n | awk -v format="$1" '{ v[NR] = $1 } END {
        median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "minimum " format ", median " format " (%d runs)\n", v[1], median, NR }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Wall time, in milliseconds: the shell's clock on either side of the process.
walls=()
for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    run_checked "$game" --headless "$@"
    end=$EPOCHREALTIME
    walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
done

# Peak resident set size, in KiB, as the kernel counted it for the process.
peaks=()
for ((i = 0; i < runs; i++)); do
    run_checked /usr/bin/time -f %M -o "$measure" "$game" --headless "$@"
    peaks+=("$(tail -n 1 "$measure")")
done

echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${walls[@]}" | summarise "%.2f ms" | sed 's/^/wall time: /'
printf '%s\n' "${peaks[@]}" | awk '{ print $1 / 1024 }' | summarise "%.1f MiB" | sed 's/^/peak RSS:  /'
