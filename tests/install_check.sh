#!/usr/bin/env bash
# cmake --install from a build folder into a new prefix, and the installed program used from
# there: it finds its display modules (every module the build made is installed, and the
# browser display, a module, draws what the build's program draws headless), the manual page,
# the desktop entry, its icons and the licence are there, and every link of the installed
# documents leads to an installed file (tests/doc_links_check.sh). After ./build.sh build (or
# run), that is what a user's install does; CTest runs it on its own build folder too.
#   tests/install_check.sh BUILD_DIR
# A build for another machine runs its programs through RIPPLEX_EMULATOR (qemu-user), when set.
set -euo pipefail
read -r -a emulator <<<"${RIPPLEX_EMULATOR:-}"
if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 BUILD_DIR (a configured and built build folder)" >&2
  exit 2
fi
build=$(realpath "$1")
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
  echo "install_check.sh: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

bindir=$(sed -n 's/^CMAKE_INSTALL_BINDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
program=$prefix/${bindir:-bin}/ripplex
[ -x "$program" ] || fail "no program at $program"
for file in share/man/man6/ripplex.6 share/applications/ripplex.desktop \
    share/icons/hicolor/{48x48,128x128,256x256}/apps/ripplex.png share/doc/ripplex/LICENSE; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done

# Every module of the build, installed in one folder of the prefix.
built=$(cd "$build/ripplex-modules" && ls -- *.so | sort)
installed=$(find "$prefix" -path '*/ripplex/*.so' -printf '%f\n' | sort)
[ -n "$built" ] && [ "$built" = "$installed" ] ||
  fail "modules built: $(echo $built); installed: $(echo $installed)"

# The same run, headless from the build folder and in the browser display from the prefix: no
# settings but these, no settings file.
draw() {
  local program=$1 display=$2 capture=$3 status=0
  env -i PATH="$PATH" HOME="$work" XDG_CONFIG_HOME="$work/config" RIPPLEX_DISPLAY="$display" \
      RIPPLEX_KEYS="+12 l +3 s +3 c +2 esc" RIPPLEX_CAPTURE="$capture" \
      "${emulator[@]}" "$program" -grid 16 12 </dev/null >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] && [ -s "$capture" ] ||
    fail "$program with RIPPLEX_DISPLAY=$display ended with status $status: $(cat "$work/err")"
}
draw "$build/ripplex" none "$work/built.png"
draw "$program" browser "$work/installed.png"
grep -q "^ripplex: browser display at http://127.0.0.1:" "$work/err" ||
  fail "the installed program's browser display did not start: $(cat "$work/err")"
cmp "$work/built.png" "$work/installed.png" ||
  fail "the installed program drew another picture than the build's"

"$here/doc_links_check.sh" "$prefix/share/doc/ripplex" || fail "the installed documents' links"
echo "installed from $build and used from the prefix"
