#!/usr/bin/env bash
# Runs two builds of the program headless over the same cases and compares their captures and
# recordings byte for byte (paced at 1000 passes a second, so that the recording's delays do not
# follow measured time); prints one line per case and ends with status 1 on any difference.
#   bench/compare_pictures.sh REFERENCE_BINARY CANDIDATE_BINARY
set -uo pipefail
reference=$1
candidate=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | arguments | key script
cases=(
    "rgb||+12 esc"
    "ci|-ci|+12 esc"
    "rgb-c|| +3 c +6 esc"
    "rgb-cc|| +3 c +3 c +6 esc"
    "ci-cc|-ci| +3 c +3 c +6 esc"
    "rgb-s||+3 s +6 esc"
    "ci-s|-ci|+3 s +6 esc"
    "rgb-d||+3 d +6 esc"
    "ci-d|-ci|+3 d +6 esc"
    "rgb-l||+3 l +6 esc"
    "ci-l|-ci|+3 l +6 esc"
    "rgb-mix||+2 c +2 s +2 d +2 l +2 a +2 c +4 esc"
    "grid-7-3|-grid 7 3|+12 esc"
    "grid-40-40|-grid 40 40|+12 esc"
    "ci-grid-40-40|-ci -grid 40 40|+12 esc"
    "frames-1|-frames 1|+6 esc"
    "ci-frames-1|-ci -frames 1|+6 esc"
    "grid-160|-grid 160 160 -frames 3|+8 esc"
    "long-rgb||+200 esc"
    "long-ci|-ci|+200 esc"
)

failed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name args keys <<<"$entry"
    for side in reference candidate; do
        binary=${!side}
        # shellcheck disable=SC2086
        RIPPLEX_DISPLAY=none RIPPLEX_FPS=1000 RIPPLEX_KEYS="$keys" \
            RIPPLEX_CAPTURE="$work/$name.$side.png" RIPPLEX_RECORD="$work/$name.$side.gif" \
            "$binary" $args >"$work/$name.$side.out" 2>&1
        echo "status $?" >>"$work/$name.$side.out"
    done
    verdict=same
    for kind in png gif out; do
        if ! cmp -s "$work/$name.reference.$kind" "$work/$name.candidate.$kind"; then
            verdict="DIFFERENT ($kind)"
            failed=1
        fi
    done
    [ -s "$work/$name.reference.png" ] || { verdict="NO CAPTURE"; failed=1; }
    echo "$name: $verdict"
done
exit $failed
