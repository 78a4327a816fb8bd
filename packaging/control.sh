#!/usr/bin/env bash
# Writes the displays' Debian packages into debian/control's Build-Depends: each package of
# host/display/NAME/packages, for each display host/display/displays.list names, in the list's
# order and once, as the lines after "# The displays' own" up to the next comment line. With
# --check, changes nothing and ends with status 1 when debian/control does not hold them so.
#   packaging/control.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
control=debian/control

displays_packages() {
  grep -v '^#' host/display/displays.list | while read -r display; do
    grep -v '^#' "host/display/$display/packages"
  done | awk 'NF && !seen[$0]++ {print " " $0 ","}'
}

written=$(awk -v packages="$(displays_packages)" '
  /^# The displays. own/ { print; print packages; skipping = 1; found = 1; next }
  skipping && /^#/ { skipping = 0 }
  !skipping { print }
  END { if (!found) exit 1 }' "$control") ||
  { echo "$0: $control has no line beginning \"# The displays' own\"" >&2; exit 1; }

if [ "${1:-}" = --check ]; then
  [ "$written" = "$(cat "$control")" ] && exit 0
  echo "$control does not hold the displays' packages (host/display/NAME/packages) as they are:" >&2
  diff <(cat "$control") <(echo "$written") >&2 || true
  echo "run packaging/control.sh to write them in" >&2
  exit 1
fi
echo "$written" >"$control"
