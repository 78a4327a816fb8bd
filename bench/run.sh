#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them, and writes the figures into bench/RESULTS.md
# (with the plot bench/frame_cost.svg).
#   bench/run.sh               the whole set: 7 interleaved rounds (about 25 minutes)
#   ROUNDS=3 bench/run.sh      a quicker, noisier pass (the report says how many rounds)
# Each round runs every side in every rasteriser thread setting (LP_NUM_THREADS unset, 0, 1, 2,
# 4), one process each; a ratio is taken within each round, between each side's fastest
# setting, and the report gives the median of the rounds' ratios and their spread.
# REPETITIONS (3) repeats the benchmarks that run inside one process.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build-bench
REPETITIONS=${REPETITIONS:-3}
ROUNDS=${ROUNDS:-7}
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target ripplex ripplex_bench ripplex_bench_baseline ripplex_osmesa_alone \
    ripplex_mesh_memory -j "$JOBS"

OUT="$BUILD/bench/results"
rm -rf "$OUT"
mkdir -p "$OUT"
run() {
    local program=$1 name=$2
    shift 2
    echo "running $program $*" >&2
    "$BUILD/bench/$program" --benchmark_format=console --benchmark_out="$OUT/$name.json" \
        --benchmark_out_format=json "$@" >/dev/null
}
# Frame cost: every round, every thread setting, baseline then program, interleaved.
mkdir -p "$OUT/frames"
for repetition in $(seq "$ROUNDS"); do
    for threads in default 0 1 2 4; do
        for side in baseline driver; do
            program=ripplex_bench
            [ $side = baseline ] && program=ripplex_bench_baseline
            if [ $threads = default ]; then
                env -u LP_NUM_THREADS "$BUILD/bench/$program" --benchmark_filter='^frameCost' \
                    --benchmark_min_time=0.3 --benchmark_format=console \
                    --benchmark_out="$OUT/frames/$side-$threads-$repetition.json" \
                    --benchmark_out_format=json >/dev/null
            else
                LP_NUM_THREADS=$threads "$BUILD/bench/$program" --benchmark_filter='^frameCost' \
                    --benchmark_min_time=0.3 --benchmark_format=console \
                    --benchmark_out="$OUT/frames/$side-$threads-$repetition.json" \
                    --benchmark_out_format=json >/dev/null
            fi
        done
        echo "frame cost: round $repetition, LP_NUM_THREADS=$threads" >&2
    done
done
# The rest: each benchmark repeated and its median reported.
run ripplex_bench_baseline baseline --benchmark_filter='^bareContext' \
    --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true
run ripplex_bench driver --benchmark_filter=-frameCost \
    --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true

# Whole processes: cold start-up, CPU while paced on each display, the scaling table.
python3 bench/processes.py "$BUILD" "$OUT/processes.json" "$REPETITIONS" "$ROUNDS"

# Peak memory of a process that builds one mesh: X Y F per line.
for grid in "10 10 10" "100 100 10" "640 640 10" "999 999 1" "2499 3999 1"; do
    # shellcheck disable=SC2086
    "$BUILD/bench/ripplex_mesh_memory" $grid >>"$OUT/mesh_memory.txt"
done

{
    echo "cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)"
    echo "cores=$(nproc)"
    echo "memory=$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
    echo "mesa=$(dpkg-query -W -f='${Version}\n' libosmesa6 2>/dev/null | head -1 || pkg-config --modversion osmesa)"
    echo "kernel=$(uname -r)"
    echo "lp_num_threads=${LP_NUM_THREADS:-default}"
    echo "gallium_driver=${GALLIUM_DRIVER:-default}"
    echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
} >"$OUT/machine.txt"

python3 bench/report.py "$OUT" bench/RESULTS.md bench/frame_cost.svg
cmake --build "$BUILD" --target ripplex_browser_bench -j "$JOBS" >/dev/null && "$BUILD/bench/ripplex_browser_bench" "$BUILD/ripplex" cpu "$REPETITIONS" 20 >>bench/RESULTS.md
echo "wrote bench/RESULTS.md" >&2
