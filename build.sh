#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds, and runs the animation, the tests or the
# packaging. One line a step; the full output of each step goes to build/build.log, and a step
# that fails shows the end of it.
#   ./build.sh run [ripplex options]   build the program and its display modules, and run it
#   ./build.sh build                   build the program and its display modules only
#   ./build.sh test                    build everything with warnings as errors, run every test
#   ./build.sh package                 build the Debian package ripplex_<version>_<arch>.deb here
#                                      (and its debug symbols'), check it with lintian
set -euo pipefail
cd "$(dirname "$0")"

# What building and running the program need, and what the tests add, are the build
# dependencies of the Debian source package, listed once in debian/control (the tests' own under
# <!nocheck>; each display's from its folder, host/display/NAME/packages, which
# packaging/control.sh writes in): install_build_depends installs the missing ones from there.
# build-essential is what every Debian build takes for granted.
#
# What ./build.sh test and CI use beyond the package's own build: clang and its libFuzzer
# runtime for the fuzzing.
TEST_TOOLS=(clang libclang-rt-14-dev)
# What ./build.sh package (and so CI) adds: lintian, hardening-check (devscripts) and autopkgtest
# for the package, the manual page's and the desktop entry's checkers.
PACKAGE_TOOLS=(lintian devscripts autopkgtest mandoc desktop-file-utils)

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

# as_root_command: sets as_root to what runs a command as root (nothing, or sudo), or says what
# to do instead and ends; $1 says what is missing.
as_root_command() {
  as_root=()
  [ "$(id -u)" -eq 0 ] && return 0
  # sudo asks for a password on the terminal, if it can; without one, or without sudo, say
  # what to do instead.
  if ! command -v sudo >/dev/null || ! { sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; }; then
    echo "build.sh: $1 missing, and installing needs root:" >&2
    echo "  run ./build.sh as root or as a user who may use sudo, or have them installed with" >&2
    echo "  $2" >&2
    exit 1
  fi
  as_root=(sudo)
}

# count_packages N: "N Debian packages", "1 Debian package".
count_packages() {
  if [ "$1" -eq 1 ]; then echo "1 Debian package"; else echo "$1 Debian packages"; fi
}

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local count
  count=$(count_packages ${#missing[@]})
  as_root_command "$count" "apt-get install ${missing[*]}"
  step "installing $count (${missing[*]})" apt_install install "${as_root[@]}" "${missing[@]}"
}

# install_build_depends [nocheck]: the build dependencies of debian/control that are missing
# (dpkg-checkbuilddeps names them), installed by apt-get build-dep; with nocheck, without the
# tests' own.
install_build_depends() {
  local profile=()
  [ "${1:-}" = nocheck ] && profile=(-P nocheck)
  # A display's packages that debian/control does not hold yet: say so before anything fails.
  packaging/control.sh --check || exit 1
  install_missing build-essential
  local unmet
  unmet=$(dpkg-checkbuilddeps "${profile[@]}" 2>&1) && return 0
  case "$unmet" in
    *"Unmet build dependencies: "*) unmet=${unmet#*Unmet build dependencies: } ;;
    *) echo "build.sh: $unmet" >&2; exit 1 ;;
  esac
  # The names alone, without their versions.
  local names
  names=$(sed -e 's/([^)]*)//g' -e 's/  */ /g' -e 's/ $//' <<<"$unmet")
  local count
  count=$(count_packages "$(wc -w <<<"$names")")
  as_root_command "$count" "apt-get build-dep ${profile[*]} $PWD"
  step "installing $count ($names)" apt_install build-dep "${as_root[@]}" "${profile[@]}" ./
}

# apt_install install|build-dep [sudo] ARGS...
apt_install() {
  local command=$1 sudo=()
  shift
  [ "${1:-}" = sudo ] && sudo=(sudo) && shift
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$command" -y --no-install-recommends "$@"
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

# The Debian package (debian/): packaging/deb.sh builds the source and binary packages in
# build-deb/ from a copy of the tree, the tests run as part of the build; lintian checks them all
# (every tag it has, the pedantic ones too, each one shown failing the check), hardening-check the
# program and its modules. The binary packages are put here.
package() {
  rm -rf build-deb
  step "building the Debian package in build-deb/" packaging/deb.sh build-deb
  local changes
  changes=$(echo build-deb/ripplex_*.changes)
  step "checking it with lintian" lintian --pedantic --fail-on error,warning,info,pedantic \
    "$changes"
  local unpacked=build-deb/unpacked
  mkdir "$unpacked"
  dpkg-deb -x build-deb/ripplex_*.deb "$unpacked"
  # Control-flow protection is left out: no program linked on Debian 12 can have it (debian/rules).
  step "checking its hardening" hardening-check --nocfprotection "$unpacked/usr/games/ripplex" \
    "$unpacked"/usr/lib/*/ripplex/*.so
  rm -f ripplex_*.deb ripplex-dbgsym_*.deb
  cp build-deb/*.deb .
  echo "built $PWD/$(basename build-deb/ripplex_*.deb) and its debug symbols' package"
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
    install_build_depends nocheck
    build_program
    exec ./build/ripplex "$@"
    ;;
  build)
    install_build_depends nocheck
    build_program
    ;;
  test)
    install_build_depends
    install_missing "${TEST_TOOLS[@]}"
    build build -DRIPPLEX_WERROR=ON -DRIPPLEX_TESTS=ON
    step "testing" ctest --test-dir build --output-on-failure -j "$(nproc)"
    grep -E "tests passed" "$LOG" | tail -n 1
    ;;
  package)
    install_build_depends
    install_missing "${PACKAGE_TOOLS[@]}"
    package
    ;;
  *)
    echo "usage: ./build.sh [run [options] | test | build | package]" >&2
    exit 2
    ;;
esac
