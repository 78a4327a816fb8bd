#!/usr/bin/env bash
# Runs a fixed set of headless runs with two builds of ripplex and compares, run by run, the
# standard output, the standard error, the exit status, the capture (PNG) and the recording (GIF)
# byte for byte. For changes that must not change behaviour.
#   tests/identical/compare.sh OLD_BINARY NEW_BINARY
# Prints one line a run and ends with status 0 when every run matches, 1 otherwise.
set -uo pipefail

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
    echo "usage: $0 OLD_BINARY NEW_BINARY" >&2
    exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | arguments | key script | extra settings (blank-separated VAR=value). Recordings run
# paced: an unpaced recording times its frames by the clock, so its delays differ run to run.
# A later setting overrides the capture path every run has.
runs=(
    "rgb-default||+40 esc|"
    "ci-default|-ci|+40 esc|"
    "rgb-texture-1||+5 c +20 esc|"
    "rgb-texture-2||+5 c c +20 esc|"
    "rgb-texture-3||+5 c c c +20 esc|"
    "ci-texture-1|-ci|+5 c +20 esc|"
    "ci-texture-2|-ci|+5 c c +20 esc|"
    "rgb-smooth||+5 s +20 esc|"
    "ci-smooth|-ci|+5 s +20 esc|"
    "rgb-depth-off||+5 d +20 esc|"
    "ci-depth-off|-ci|+5 d +20 esc|"
    "rgb-unlit||+5 l +20 esc|"
    "ci-unlit-smooth|-ci|+5 l s +20 esc|"
    "rgb-auto-rotate||a +30 esc|"
    "rgb-pause-step||+5 space n n n +5 esc|"
    "rgb-grid-odd|-grid 7 3 -size 3 -frames 7|+25 esc|"
    "ci-grid-odd|-ci -grid 13 5 -size 1 -wave 0.7|+25 esc|"
    "rgb-grid-one|-grid 1 1 -frames 1|+10 esc|"
    "rgb-db-ir|-db -ir|+10 esc|"
    "rgb-arrows||+3 up up left +3 down right right +10 esc|"
    "rgb-grid-40|-grid 40 40|+12 esc|RIPPLEX_RECORD RIPPLEX_FPS=1000"
    "ci-grid-40|-ci -grid 40 40|+12 esc|RIPPLEX_RECORD RIPPLEX_FPS=1000"
    "rgb-grid-160|-grid 160 160 -frames 3|+8 esc|RIPPLEX_RECORD RIPPLEX_FPS=1000"
    "ci-frames-one|-ci -frames 1|+6 esc|RIPPLEX_RECORD RIPPLEX_FPS=1000"
    "rgb-mix||+2 c +2 s +2 d +2 l +2 a +2 c +4 esc|RIPPLEX_RECORD RIPPLEX_FPS=1000"
    "rgb-long||+200 esc|RIPPLEX_RECORD RIPPLEX_FPS=1000"
    "ci-long|-ci|+200 esc|RIPPLEX_RECORD RIPPLEX_FPS=1000"
    "rgb-record||+30 esc|RIPPLEX_RECORD RIPPLEX_FPS=1000"
    "ci-record-aspect|-ci|+5 c s +20 esc|RIPPLEX_RECORD RIPPLEX_ASPECT=1 RIPPLEX_FPS=1000"
    "rgb-capture-aspect||+10 esc|RIPPLEX_ASPECT=1"
    "record-limit||+30 esc|RIPPLEX_RECORD RIPPLEX_RECORD_FRAMES=5 RIPPLEX_FPS=1000"
    "bad-option|-nope||"
    "bad-grid|-grid 4||"
    "bad-size|-size||"
    "out-of-memory|-grid 1000 1000||RIPPLEX_MEMORY=1"
    "bad-keys|||RIPPLEX_KEYS=zz"
    "bad-fps|||RIPPLEX_FPS=1001"
    "capture-missing-folder||+5 esc|RIPPLEX_CAPTURE=@/missing/end.png"
    "record-over-capture||+5 esc|RIPPLEX_RECORD RIPPLEX_CAPTURE=@/record.gif"
    "bad-memory|||RIPPLEX_MEMORY=0"
)

run_one() { # binary out-dir arguments keys extras
    local binary=$1 out=$2 arguments=$3 keys=$4 extras=$5
    mkdir -p "$out"
    local env_args=(RIPPLEX_DISPLAY=none RIPPLEX_CAPTURE="$out/capture.png")
    [ -n "$keys" ] && env_args+=(RIPPLEX_KEYS="$keys")
    local extra
    for extra in $extras; do
        case "$extra" in
        RIPPLEX_RECORD) env_args+=(RIPPLEX_RECORD="$out/record.gif") ;;
        *) env_args+=("${extra//@\//$out/}") ;; # @/ stands for the run's own folder
        esac
    done
    # shellcheck disable=SC2086
    (cd "$out" && env -i PATH="$PATH" "${env_args[@]}" timeout 60 "$binary" $arguments \
        >"$out/stdout" 2>"$out/stderr" </dev/null)
    echo $? >"$out/status"
    # Paths differ between the two runs; compare what the messages say apart from them.
    sed -i "s|$out|OUT|g" "$out/stderr"
}

failed=0
for entry in "${runs[@]}"; do
    IFS='|' read -r name arguments keys extras <<<"$entry"
    run_one "$old" "$work/old/$name" "$arguments" "$keys" "$extras" &
    run_one "$new" "$work/new/$name" "$arguments" "$keys" "$extras" &
    wait
    differs=()
    for file in stdout stderr status capture.png record.gif; do
        a="$work/old/$name/$file" b="$work/new/$name/$file"
        if [ -e "$a" ] || [ -e "$b" ]; then
            cmp -s "$a" "$b" || differs+=("$file")
        fi
    done
    made=$(cd "$work/old/$name" && ls capture.png record.gif 2>/dev/null | tr '\n' ' ')
    if [ ${#differs[@]} -eq 0 ]; then
        printf 'same    %-24s status %s, %s bytes of output %s\n' "$name" \
            "$(cat "$work/old/$name/status")" "$(wc -c <"$work/old/$name/stdout")" "$made"
    else
        printf 'DIFFERS %-24s %s\n' "$name" "${differs[*]}"
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "all runs identical" || echo "some runs differ"
exit $failed
