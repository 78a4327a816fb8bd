#!/usr/bin/env bash
# The include rules of the tree, checked on the sources as text:
#  - a file under pc/ includes only headers of pc/ (the emulated PC knows nothing of the host);
#  - a header in a private/ folder is included only by the files of the folder above it.
# Prints each breach and ends with status 1 when there is one.
#   tests/include_check.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

folders=(pc host toolkit vgadriver wave tests bench)
mapfile -t files < <(find "${folders[@]}" -name '*.cpp' -o -name '*.h' | sort)
breaches=0
breach() {
    echo "$1"
    breaches=$((breaches + 1))
}

for file in "${files[@]}"; do
    dir=$(dirname "$file")
    while IFS= read -r included; do
        name=$(basename "$included")
        # Where the header lives: beside the including file, else anywhere in the tree.
        if [ -f "$dir/$included" ]; then
            found="$dir/$included"
        else
            found=$(printf '%s\n' "${files[@]}" | grep -E "(^|/)${name//./\\.}\$" | head -1 || true)
        fi
        [ -n "$found" ] || continue # a system or library header
        case "$file" in
        pc/*)
            case "$found" in
            pc/*) ;;
            *) breach "$file includes $included ($found): pc/ includes only pc/ headers" ;;
            esac
            ;;
        esac
        case "$found" in
        */private/*)
            owner=${found%/private/*}
            case "$file" in
            "$owner"/*) ;;
            *) breach "$file includes $included ($found): private to $owner/" ;;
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
