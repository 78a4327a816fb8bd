#!/usr/bin/env bash
# Makes the desktop icons packaging/icons/ripplex-<size>.png from the program's own picture: a
# headless capture of the default animation, its black background made transparent, cut to the
# surface, centred on a square and scaled. The icons are committed; run this again only when the
# picture changes.
#   packaging/make-icons.sh [path/to/ripplex]     default: build/ripplex
set -euo pipefail
cd "$(dirname "$0")/.."
ripplex=${1:-build/ripplex}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

RIPPLEX_DISPLAY=none RIPPLEX_KEYS="+3 esc" RIPPLEX_CAPTURE="$work/screen.png" "$ripplex" >/dev/null || true
[ -s "$work/screen.png" ] || { echo "make-icons.sh: no capture from $ripplex" >&2; exit 1; }

# The trimmed surface is 248 pixels wide: a 256-pixel square holds it with a small margin.
convert "$work/screen.png" -transparent black -trim +repage -background none -gravity center \
    -extent 256x256 "$work/square.png"
for size in 48 128 256; do
    convert "$work/square.png" -resize "${size}x${size}" -strip \
        -define png:exclude-chunks=date,time "packaging/icons/ripplex-$size.png"
done
