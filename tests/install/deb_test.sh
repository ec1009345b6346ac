#!/usr/bin/env bash
# The Debian package as a user meets it (a CI step: it installs into the
# system, as root or through sudo). lintian finds no error in it (its
# warnings are printed); `apt-get install ./corvane_*.deb` installs it with
# its dependencies; then, from PATH and the system's folders alone:
# `corvane demo` in a temporary folder, `man -w corvane`, lv2ls finding the
# plug-in without LV2_PATH and lv2apply running it, a C program compiled
# and linked with `pkg-config --cflags --libs corvane`, the bash completion;
# `apt-get purge corvane` then leaves none of the package's files behind.
#   deb_test.sh PACKAGE.deb SOURCE_DIR
# Bounded: every apt-get waits at most ten minutes for another installer's
# lock, everything else takes seconds.
set -euo pipefail
deb=$(realpath "$1")
source=$(realpath "$2")
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
apt=($SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)
uri=urn:corvane:plugins:vocal-remover
work=$(mktemp -d)
cleanup() {
  if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q 'ok installed'; then
    "${apt[@]}" purge corvane >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
step() { echo "== $*"; }

if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q 'ok installed'; then
  fail "corvane is installed already: purge it first (apt-get purge corvane)"
fi
trap cleanup EXIT

step "$(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Depends Installed-Size
step "lintian"
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
! grep -q '^E: ' "$work/lintian" || fail "lintian reports errors"
grep -q '^[EW]: ' "$work/lintian" || echo "(no error, no warning)"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$work/"
(cd "$work" && "${apt[@]}" install "./$(basename "$deb")" >"$work/install.log" 2>&1) ||
  { cat "$work/install.log"; fail "apt-get install"; }
dpkg-query -L corvane >"$work/listed"
while read -r path; do
  [ -d "$path" ] || echo "$path"
done <"$work/listed" >"$work/files"
echo "$(wc -l <"$work/files") files installed"

step "corvane demo, in a temporary folder"
(cd "$work" && env -u LD_LIBRARY_PATH corvane demo --quiet) | tee "$work/demo.out"
[ "$(command -v corvane)" = /usr/bin/corvane ] || fail "corvane is $(command -v corvane)"
grep -q '^Remove: the centre line is .* dB lower' "$work/demo.out" || fail "corvane demo"
[ -f "$work/corvane-demo/demo-mix.karaoke.wav" ] || fail "corvane demo wrote no karaoke output"

step "man -w corvane"
man -w corvane | tee "$work/man"
[ "$(cat "$work/man")" = /usr/share/man/man1/corvane.1.gz ] || fail "man -w corvane"
man -P cat corvane 2>/dev/null | grep -q -- '--skip-existing' || fail "man corvane does not show the options"

step "lv2ls, lv2apply (no LV2_PATH)"
env -u LV2_PATH lv2ls | grep -x "$uri" || fail "lv2ls does not list $uri"
env -u LV2_PATH lv2apply -i "$work/corvane-demo/demo-mix.wav" -o "$work/lv2.wav" -c mode 1 "$uri" ||
  fail "lv2apply"
[ -s "$work/lv2.wav" ] || fail "lv2apply wrote nothing"

step "pkg-config --cflags --libs corvane; a C program"
pkg-config --cflags --libs corvane
# shellcheck disable=SC2046
cc -o "$work/use_effect" "$source/tests/install/use_effect.c" $(pkg-config --cflags --libs corvane) -lm ||
  fail "the C program does not compile and link"
env -u LD_LIBRARY_PATH "$work/use_effect" | tee "$work/use.out" || fail "the C program"
help=$(sed -n 's/^help file: //p' "$work/use.out")
[ -n "$help" ] && grep -q '<title>Corvane' "/usr/share/doc/corvane/$help" ||
  fail "the help file '$help' the library names is not in /usr/share/doc/corvane"

step "bash completion"
bash --norc -c 'source /usr/share/bash-completion/completions/corvane && complete -p corvane' ||
  fail "the completion does not load"

step "apt-get purge corvane"
"${apt[@]}" purge corvane >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
left=0
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path"
    left=1
  fi
done <"$work/files"
for folder in /usr/lib/lv2/corvane.lv2 /usr/include/corvane /usr/share/doc/corvane; do
  [ ! -e "$folder" ] || { echo "left behind: $folder"; left=1; }
done
((left == 0)) || fail "apt-get purge left files behind"
echo "the package installed, worked from the system's paths and purged cleanly"
