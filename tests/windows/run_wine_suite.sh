#!/usr/bin/env bash
# Runs the Windows build's tests (ctest in BUILD_DIR, every program through
# wine) on a private Xvfb display, in a fresh 32-bit wine prefix inside that
# build folder, one test at a time (the editor tests move the pointer), and
# ends that prefix's wine server afterwards, whatever happened.
# Usage: run_wine_suite.sh BUILD_DIR [ctest options]
set -euo pipefail
build="$(cd "$1" && pwd)"
shift
export WINEPREFIX="$build/wineprefix"
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  build="$1"; shift
  wineboot -i >/dev/null 2>&1
  ctest --test-dir "$build" --output-on-failure "$@"
' run_wine_suite "$build" "$@"
