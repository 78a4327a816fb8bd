#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds, and runs the animation or the tests.
#   ./build.sh run [ripplex options]   build and run the animation
#   ./build.sh test                    build and run every test
#   ./build.sh build                   build only
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config
  libosmesa6-dev libglu1-mesa-dev libpng-dev libgtest-dev libbenchmark-dev
  libsdl2-dev libx11-dev libchafa-dev libgif-dev
  xvfb xauth xdotool imagemagick tmux clang libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

cmd=${1:-run}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    install_missing
    build build
    exec ./build/ripplex "$@"
    ;;
  build)
    install_missing
    build build
    ;;
  test)
    install_missing
    build build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
  *)
    echo "usage: ./build.sh [run [options] | test | build]" >&2
    exit 2
    ;;
esac
