#!/usr/bin/env bash
# Makes the installable packages from the products (cpack, which installs
# exactly what `cmake --install` installs):
#   scripts/package.sh             build/packages/corvane_<version>_amd64.deb: the program, the
#                                  library with its header and pkg-config file, the LV2 plug-in,
#                                  the manual page and the bash completion, under /usr; its
#                                  dependencies computed by dpkg-shlibdeps
#   scripts/package.sh --windows   build-win/packages/corvane-<version>-win32.zip: CorvaneX20.dll,
#                                  corvane-host.exe, the header and a short text
# Installs what is missing and builds the products first. Prints the
# package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--windows" ]; then
  shift
  bash scripts/deps.sh --windows >&2
  bash scripts/build.sh --windows "$@" >&2
  dir=build-win
  generator=ZIP
else
  bash scripts/deps.sh --package >&2
  bash scripts/build.sh "$@" >&2
  dir=build
  generator=DEB
fi
rm -rf "$dir/packages"
(cd "$dir" && cpack -G "$generator" -B "$PWD/packages" >cpack.log 2>&1) || { cat "$dir/cpack.log" >&2; exit 1; }
ls "$PWD/$dir"/packages/corvane[_-]*.*
