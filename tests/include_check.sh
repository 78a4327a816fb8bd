#!/usr/bin/env bash
# The include rules of the tree, checked on the sources as text:
#  - a header of the tree is included by its path from the project root ("host/display/display.h");
#  - a file under process/ includes only process/ headers, and one under pc/ only pc/ and
#    process/ headers (the emulated PC and the process's services know nothing of the host);
#  - a header in a private/ folder is included only by the files of the folder above it (a
#    display's private headers by that display's folder alone); the driver's also by the tests
#    and benchmarks (tests/, bench/), which call its device operations as the rendering library
#    does;
#  - outside a display's folder (host/display/NAME/) only its public header (display_NAME.h) is
#    included, except by the tests, which may include its other headers outside private/.
# Prints each breach and ends with status 1 when there is one.
#   tests/include_check.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

folders=(process pc host toolkit vgadriver wave tests bench)
mapfile -t files < <(find "${folders[@]}" -name '*.cpp' -o -name '*.h' | sort)
breaches=0
breach() {
    echo "$1"
    breaches=$((breaches + 1))
}

for file in "${files[@]}"; do
    while IFS= read -r included; do
        if [ ! -f "$included" ]; then
            name=$(basename "$included")
            if printf '%s\n' "${files[@]}" | grep -qE "(^|/)${name//./\\.}\$"; then
                breach "$file includes \"$included\": a header of the tree is included by its path from the project root"
            fi
            continue # a system or library header
        fi
        case "$file" in
        process/*)
            case "$included" in
            process/*) ;;
            *) breach "$file includes $included: process/ includes only process/ headers" ;;
            esac
            ;;
        pc/*)
            case "$included" in
            pc/* | process/*) ;;
            *) breach "$file includes $included: pc/ includes only pc/ and process/ headers" ;;
            esac
            ;;
        esac
        case "$included" in
        host/display/*/*)
            display=${included#host/display/}
            display=${display%%/*}
            case "$file" in
            host/display/"$display"/* | tests/*) ;;
            *)
                # host/display/private/ is the shared part's own, checked below.
                if [ "$display" != private ] &&
                    [ "$included" != "host/display/$display/display_$display.h" ]; then
                    breach "$file includes $included: outside host/display/$display/ only display_$display.h"
                fi
                ;;
            esac
            ;;
        esac
        case "$included" in
        */private/*)
            owner=${included%/private/*}
            case "$file" in
            "$owner"/*) ;;
            tests/* | bench/*) [ "$owner" = vgadriver ] || breach "$file includes $included: private to $owner/" ;;
            *) breach "$file includes $included: private to $owner/" ;;
            esac
            ;;
        esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done

if [ "$breaches" -gt 0 ]; then
    echo "$breaches include breaches"
    exit 1
fi
echo "include rules kept in ${#files[@]} files"
