#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz) and runs each for a bounded time.
#   tests/fuzz/run.sh [SECONDS] [TARGET...]   default: 20 seconds each, every target
# New inputs go to build-fuzz/corpus/<target>; the committed seeds in tests/fuzz/corpus/<target>
# are only read. A crash, a hang, a sanitizer report or a failed check stops with status 1 and
# leaves the input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
SECONDS_EACH=${1:-20}
[ $# -gt 0 ] && shift
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(command_line event_loop host_options key_script settings)
BUILD=build-fuzz
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DRIPPLEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"

export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1"
mkdir -p "$BUILD/artifacts"
for target in "${TARGETS[@]}"; do
    work="$BUILD/corpus/$target"
    mkdir -p "$work"
    maxLength=4096
    # Every byte of an event-loop input is a pass that draws a frame.
    [ "$target" = event_loop ] && maxLength=64
    echo "fuzz_$target: ${SECONDS_EACH} s" >&2
    "$BUILD/tests/fuzz/fuzz_$target" "$work" "tests/fuzz/corpus/$target" \
        -max_total_time="$SECONDS_EACH" -max_len="$maxLength" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$BUILD/artifacts/$target-" -print_final_stats=1 2>"$BUILD/fuzz_$target.log" || {
        tail -40 "$BUILD/fuzz_$target.log" >&2
        echo "fuzz_$target failed; the input is in $BUILD/artifacts/" >&2
        exit 1
    }
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$BUILD/fuzz_$target.log" >&2 || true
done
