#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them, and writes the figures into bench/RESULTS.md
# (with the plot bench/frame_cost.svg).
#   bench/run.sh               the whole set, 3 repetitions of each benchmark (about 5 minutes)
#   REPETITIONS=1 bench/run.sh a quicker, noisier pass
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build-bench
REPETITIONS=${REPETITIONS:-3}
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target ripplex_bench ripplex_bench_baseline ripplex_mesh_memory -j "$JOBS"

OUT="$BUILD/bench/results"
rm -rf "$OUT"
mkdir -p "$OUT"
run() {
    local program=$1 name=$2
    echo "running $program ($REPETITIONS repetitions)" >&2
    "$BUILD/bench/$program" --benchmark_repetitions="$REPETITIONS" \
        --benchmark_report_aggregates_only=true --benchmark_format=console \
        --benchmark_out="$OUT/$name.json" --benchmark_out_format=json >&2
}
# The baseline first, then the program; each benchmark is repeated and its median reported.
run ripplex_bench_baseline baseline
run ripplex_bench driver

# Peak memory of a process that builds one mesh: X Y F per line.
for grid in "10 10 10" "100 100 10" "640 640 10" "999 999 1" "2499 3999 1"; do
    # shellcheck disable=SC2086
    "$BUILD/bench/ripplex_mesh_memory" $grid >>"$OUT/mesh_memory.txt"
done

{
    echo "cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)"
    echo "cores=$(nproc)"
    echo "memory=$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
    echo "mesa=$(dpkg-query -W -f='${Version}' libosmesa6 2>/dev/null || pkg-config --modversion osmesa)"
    echo "kernel=$(uname -r)"
    echo "lp_num_threads=${LP_NUM_THREADS:-default}"
    echo "gallium_driver=${GALLIUM_DRIVER:-default}"
    echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
} >"$OUT/machine.txt"

python3 bench/report.py "$OUT" bench/RESULTS.md bench/frame_cost.svg
echo "wrote bench/RESULTS.md" >&2
