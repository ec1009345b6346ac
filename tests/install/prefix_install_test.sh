#!/usr/bin/env bash
# `cmake --install` into a prefix of its own, used from there alone: corvane
# with nothing else on PATH, the installed library found through RUNPATH
# and never the build tree's, the LV2 bundle without its own copy of the
# library, corvane.pc naming the prefix, a C program compiled with
# pkg-config against the installed header and library, the help file it
# names in the documentation folder, the manual page and the completion
# found; then `xargs rm < install_manifest.txt` removes every
# file. The build tree's own install_manifest.txt is kept as it was.
#   prefix_install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
manifest="$build/install_manifest.txt"
restore() {
  if [ -f "$work/manifest.saved" ]; then cp "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
[ ! -f "$manifest" ] || cp "$manifest" "$work/manifest.saved"
trap restore EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
prefix="$work/prefix"
uri=urn:corvane:plugins:vocal-remover

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
for f in bin/corvane "$libdir/libCorvaneX20.so.0" "$libdir/libCorvaneX20.so" "$libdir/pkgconfig/corvane.pc" \
  include/corvane/CorvaneX20.h lib/lv2/corvane.lv2/manifest.ttl lib/lv2/corvane.lv2/corvane.ttl \
  lib/lv2/corvane.lv2/presets.ttl lib/lv2/corvane.lv2/corvane_dsp.so lib/lv2/corvane.lv2/corvane_ui.so \
  share/man/man1/corvane.1.gz share/bash-completion/completions/corvane share/doc/corvane/README.md \
  share/doc/corvane/copyright share/doc/corvane/changelog.gz share/doc/corvane/docs/cli.md; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
[ "$(readlink "$prefix/$libdir/libCorvaneX20.so.0")" = libCorvaneX20.so.0.1.0 ] || fail "the SONAME link"
objdump -p "$prefix/$libdir/libCorvaneX20.so.0" | grep -q 'SONAME *libCorvaneX20.so.0$' || fail "no SONAME"
[ ! -e "$prefix/lib/lv2/corvane.lv2/libCorvaneX20.so.0" ] || fail "the bundle carries a copy of the library"
# Nothing installed points back into the build tree.
if grep -rl --binary-files=text "$build" "$prefix" >"$work/leaks"; then fail "mentions the build tree: $(cat "$work/leaks")"; fi

# corvane alone: an empty environment, only the prefix's bin on PATH.
mkdir "$work/run"
(cd "$work/run" && env -i PATH="$prefix/bin" corvane demo --quiet) >"$work/demo.out" 2>&1 ||
  { cat "$work/demo.out"; fail "corvane demo from the prefix"; }
grep -q '^Remove: the centre line is .* dB lower' "$work/demo.out" || fail "demo: $(cat "$work/demo.out")"
[ -f "$work/run/corvane-demo/demo-mix.karaoke.wav" ] || fail "demo wrote no karaoke output"
env -i "$prefix/bin/corvane" --version | grep -qx "corvane 0.1.0" || fail "--version"

# The plug-in from the prefix, with the prefix's library (LD_DEBUG shows
# where each library came from).
if command -v lv2ls >/dev/null && command -v lv2apply >/dev/null; then
  LV2_PATH="$prefix/lib/lv2" lv2ls | grep -qx "$uri" || fail "lv2ls does not find the installed bundle"
  LV2_PATH="$prefix/lib/lv2" LD_DEBUG=libs lv2apply -i "$work/run/corvane-demo/demo-mix.wav" -o "$work/lv2.wav" \
    "$uri" >"$work/lv2.log" 2>&1 || { tail -20 "$work/lv2.log"; fail "lv2apply with the installed bundle"; }
  loaded=$(sed -n 's/.*calling init: \(.*libCorvaneX20\.so\.0\)$/\1/p' "$work/lv2.log" | head -1)
  [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$prefix/$libdir/libCorvaneX20.so.0")" ] ||
    fail "the plug-in did not load the installed library but '$loaded'"
else
  echo "lv2ls or lv2apply missing: the plug-in is not run from the prefix"
fi

# A C program against the installed header and library, through pkg-config.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
[ "$(pkg-config --variable=prefix corvane)" = "$prefix" ] || fail "corvane.pc names $(pkg-config --variable=prefix corvane)"
# shellcheck disable=SC2046
cc -o "$work/use_effect" "$source/tests/install/use_effect.c" $(pkg-config --cflags --libs corvane) -lm ||
  fail "the C program does not compile and link against the installed header and library"
LD_LIBRARY_PATH="$prefix/$libdir" "$work/use_effect" >"$work/use.out" || fail "the C program: $(cat "$work/use.out")"
grep -q '^Corvane: 10 buffers through the effect' "$work/use.out" || fail "the C program said $(cat "$work/use.out")"
# The help file the library names is installed with the documentation.
help=$(sed -n 's/^help file: //p' "$work/use.out")
[ -n "$help" ] && grep -q '<title>Corvane' "$prefix/share/doc/corvane/$help" ||
  fail "the help file '$help' the library names is not in share/doc/corvane"

# The manual page and the completion where man and bash look for them.
[ "$(MANPATH="$prefix/share/man" man -w corvane)" = "$prefix/share/man/man1/corvane.1.gz" ] || fail "man -w corvane"
bash --norc -c 'source "$0" && complete -p corvane' "$prefix/share/bash-completion/completions/corvane" >/dev/null ||
  fail "the completion does not load"

# Uninstalled through the manifest, as docs/install.md says.
xargs rm <"$manifest"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after xargs rm < install_manifest.txt: $left"
echo "installed into a prefix of its own, worked from there alone, uninstalled: $(wc -l <"$manifest") files"
