#!/usr/bin/env bash
# The editor of CorvaneX20.dll in a real window under wine: corvane-host
# creates it as a child of its own window through the exports and checks
# it (see apps/windows/editor_session.h), saving a screenshot of the
# defaults; the screenshot must match the Linux build's headless picture of
# the same editor outside the text areas (compare_screenshot.py).
# Usage: editor_through_dll.sh HOST_EXE LINUX_CORVANE LAYOUT_CPP WORK_DIR
# Wine's environment and a display (Xvfb) come from the caller.
set -eu
host="$1"
linux_cli="$2"
layout="$3"
work="$4"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -x "$linux_cli" ]; then
  echo "the Linux build's corvane is needed for the comparison: $linux_cli (scripts/build.sh makes it)"
  exit 1
fi
mkdir -p "$work"
rm -f "$work/editor_windows.bmp" "$work/editor_linux.png" "$work/editor_difference.png"
wine "$host" editor --screenshot "$work/editor_windows.bmp"
"$linux_cli" editor --png "$work/editor_linux.png" --force
python3 "$here/compare_screenshot.py" "$work/editor_windows.bmp" "$work/editor_linux.png" "$layout" \
  "$work/editor_difference.png"
