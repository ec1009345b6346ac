#!/usr/bin/env bash
# The LV2 plug-in separates as the command line does: two songs of set A
# shortened to 10 s (the report's smoke test's two), each processed by `corvane process` and by the plug-in
# through lv2apply at the effect's defaults, in both modes; the plug-in's
# median SDR may not fall more than 0.3 dB below the command line's. About
# a minute.
#   lv2_separation_smoke.sh CORVANE LV2_DIR REPO
set -euo pipefail
corvane=$1
lv2_dir=$2
repo=$3
python=/usr/bin/python3
if ! "$python" -c 'import numpy, scipy, soundfile' 2>/dev/null || ! command -v fluidsynth >/dev/null ||
  ! command -v espeak-ng >/dev/null || ! command -v sox >/dev/null || ! ls /usr/share/sounds/sf2/*.sf2 >/dev/null 2>&1; then
  echo "the collection's tools are not installed (scripts/deps.sh installs them): skipped"
  exit 77
fi
command -v lv2apply >/dev/null || { echo "lv2apply is not installed (lilv-utils): skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$repo/tools/collection/make_songs.py" --out "$work/songs" --sets A --only 2,10 --seconds 10
"$python" "$repo/tools/lv2/separation.py" --collection "$work/songs/A" --corvane "$corvane" --lv2-path "$lv2_dir" \
  --max-difference 0.3
