#!/usr/bin/env bash
# The report of the named presets, small: two songs of 10 s with their
# stems, the scorer's own checks (least squares against known answers and
# against mir_eval), and the report written to a scratch folder, whose
# figures must show the presets doing their work. About a minute.
#   report_smoke.sh CORVANE REPO
set -euo pipefail
corvane=$1
repo=$2
python=/usr/bin/python3
if ! "$python" -c 'import numpy, scipy, soundfile, PIL' 2>/dev/null || ! command -v fluidsynth >/dev/null ||
  ! ls /usr/share/sounds/sf2/*.sf2 >/dev/null 2>&1; then
  echo "the collection's tools are not installed (scripts/deps.sh installs them): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tools="$repo/tools/collection"

"$python" -m unittest discover -s "$tools" -p 'test_*.py'
"$python" "$tools/make_songs.py" --out "$work/songs" --only 1,6 --seconds 10
"$python" "$tools/report.py" --collection "$work/songs" --corvane "$corvane" \
  --markdown "$work/presets.md" --chart "$work/presets.png" --json "$work/figures.json"
grep -q '^## Targets' "$work/presets.md"
"$python" - "$work/figures.json" "$work/presets.png" <<'PY'
import json, sys
from PIL import Image
figures = json.load(open(sys.argv[1]))["collection"]
def median(preset, mode, key):
    return next(r for r in figures if r["preset"] == preset and r["mode"] == mode)["medians"][key]
checks = [
    ("karaoke lowers the vocal", median("karaoke", "remove", "attenuation") > 10.0),
    ("karaoke keeps the accompaniment", median("karaoke", "remove", "sdr") > 2.0),
    ("vocals brings out the vocal", median("vocals", "isolate", "sdr") > 2.0),
    ("karaoke-gentle has no more artefacts than karaoke",
     median("karaoke-gentle", "remove", "sar") >= median("karaoke", "remove", "sar") - 0.5),
]
for what, ok in checks:
    print(("ok   " if ok else "FAIL ") + what)
width, height = Image.open(sys.argv[2]).size
print(f"chart {width}x{height}")
sys.exit(0 if all(ok for _, ok in checks) and width > 0 else 1)
PY
