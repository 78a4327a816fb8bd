#!/usr/bin/env bash
# Builds the Debian packages (debian/) with dpkg-buildpackage in a copy of the source tree,
# DIR/ripplex, so that the tree stays clean and the results stay in DIR: the source package,
# ripplex_<version>_<arch>.deb and its debug symbols' package. The copy leaves out the build
# folders, git's files and built packages, and every file in it has the copy's time. Further
# options go to dpkg-buildpackage (-b: the binary packages only; -J6: six jobs, not one a
# processor).
#   packaging/deb.sh DIR [dpkg-buildpackage options]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 DIR [dpkg-buildpackage options]" >&2
  exit 2
fi
source=$(cd "$(dirname "$0")/.." && pwd)
out=$1
shift
if [ -e "$out/ripplex" ]; then
  echo "$0: $out/ripplex exists already; give a new folder" >&2
  exit 1
fi
mkdir -p "$out/ripplex"
tar -C "$source" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude='./out*' --exclude='./obj-*' \
    --exclude='./ripplex_*' --exclude='./ripplex-dbgsym_*' --exclude=__pycache__ -cf - . |
  tar -C "$out/ripplex" --touch -xf -
cd "$out/ripplex"
dpkg-buildpackage -us -uc -Jauto "$@"
