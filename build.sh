#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds, and runs the animation, the tests or the
# packaging. One line a step; the full output of each step goes to build/build.log, and a step
# that fails shows the end of it.
#   ./build.sh run [ripplex options]   build the program and its display modules, and run it
#   ./build.sh build                   build the program and its display modules only
#   ./build.sh test                    build everything with warnings as errors, run every test
#   ./build.sh package                 build ripplex_<version>_<arch>.deb here and check it with lintian
#   ./build.sh packages                print the Debian packages of building and testing, one a line
set -euo pipefail
cd "$(dirname "$0")"

# What building and running the program need: its own, then each display's (the displays that
# host/display/displays.list names, their packages in host/display/NAME/packages).
PACKAGES=(build-essential cmake pkg-config
  libosmesa6-dev libglu1-mesa-dev libpng-dev libgif-dev libinih-dev libncurses-dev)
while read -r display; do
  mapfile -t -O "${#PACKAGES[@]}" PACKAGES < <(grep -v '^#' "host/display/$display/packages")
done < <(grep -v '^#' host/display/displays.list)
# What the tests, the benchmarks and the fuzzing add: GoogleTest and Google Benchmark, a virtual
# X server with typed keys and screenshots, terminals to run in, a headless browser (Chromium)
# for the browser display, clang for libFuzzer.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev chromium
  xvfb xauth xdotool imagemagick tmux xterm clang libclang-rt-14-dev)
# A Wayland compositor for the Wayland display's tests (its X11 and headless backends).
TEST_PACKAGES+=(weston)
# Only ./build.sh package (and so CI) needs these: the checks of the package, the manual page and
# the desktop entry.
PACKAGE_TOOLS=(lintian mandoc desktop-file-utils)

# For another machine's build (.ci/arm64 installs the :arm64 libraries among them).
if [ "${1:-}" = packages ]; then
  printf '%s\n' "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
  exit 0
fi

LOG=build/build.log
mkdir -p build
: >"$LOG"

# step MESSAGE COMMAND...: one line on the terminal, the command's output in the log.
step() {
  local message=$1
  shift
  echo "$message…"
  if ! "$@" >>"$LOG" 2>&1; then
    echo "build.sh: $message failed; the end of $LOG:" >&2
    tail -n 40 "$LOG" >&2
    echo "build.sh: the whole output is in $PWD/$LOG" >&2
    exit 1
  fi
}

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local count="${#missing[@]} Debian packages"
  [ ${#missing[@]} -eq 1 ] && count="1 Debian package"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # sudo asks for a password on the terminal, if it can; without one, or without sudo, say
    # what to do instead.
    if ! command -v sudo >/dev/null || ! { sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; }; then
      echo "build.sh: $count missing, and installing needs root:" >&2
      echo "  run ./build.sh as root or as a user who may use sudo, or have them installed with" >&2
      echo "  apt-get install ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  step "installing $count (${missing[*]})" apt_install "${sudo[@]}" "${missing[@]}"
}

apt_install() {
  local sudo=()
  [ "$1" = sudo ] && sudo=(sudo) && shift
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"
}

# build DIR [cmake options] [-- targets]
build() {
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  step "configuring $dir" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
  step "building $dir" cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}

# The package is built in a folder of its own: the program in games/, as Debian wants for games
# and demos, its display modules in the multiarch library folder (the prefix /usr gives it), and
# nothing but the program and its files built.
package() {
  build build-package -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DRIPPLEX_TESTS=OFF -- ripplex_package_files
  rm -f build-package/ripplex_*.deb
  step "packaging" bash -c 'cd build-package && cpack -G DEB'
  local deb
  deb=$(basename build-package/ripplex_*.deb)
  rm -f ripplex_*.deb
  mv "build-package/$deb" .
  echo "checking $deb with lintian…"
  if ! lintian "$deb" 2>>"$LOG"; then
    echo "build.sh: lintian found errors in $deb" >&2
    exit 1
  fi
  echo "built $PWD/$deb"
}

# run and build make only the program and its display modules. A build folder that ./build.sh
# test configured keeps its tests configured (and built as they were), so that ctest there
# still finds them; a fresh one is configured without them.
build_program() {
  local options=(-DRIPPLEX_TESTS=OFF)
  grep -q '^RIPPLEX_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null && options=()
  build build "${options[@]}" -- ripplex
}

cmd=${1:-run}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    install_missing "${PACKAGES[@]}"
    build_program
    exec ./build/ripplex "$@"
    ;;
  build)
    install_missing "${PACKAGES[@]}"
    build_program
    ;;
  test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build build -DRIPPLEX_WERROR=ON -DRIPPLEX_TESTS=ON
    step "testing" ctest --test-dir build --output-on-failure -j "$(nproc)"
    grep -E "tests passed" "$LOG" | tail -n 1
    ;;
  package)
    install_missing "${PACKAGES[@]}" "${PACKAGE_TOOLS[@]}"
    package
    ;;
  *)
    echo "usage: ./build.sh [run [options] | test | build | package | packages]" >&2
    exit 2
    ;;
esac
