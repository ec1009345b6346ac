#!/usr/bin/env bash
# The report of the named presets, small: two songs of set A shortened to
# 10 s (an additive singer with a double and espeak-ng singing with a stereo
# delay, 2-3 dB off the centre), the scorer's own checks (least squares
# against known answers and against mir_eval), and the report written to a
# scratch folder, whose figures must show the presets doing their work.
# About two minutes.
#   report_smoke.sh CORVANE REPO
set -euo pipefail
corvane=$1
repo=$2
python=/usr/bin/python3
if ! "$python" -c 'import numpy, scipy, soundfile, PIL' 2>/dev/null || ! command -v fluidsynth >/dev/null ||
  ! command -v espeak-ng >/dev/null || ! command -v sox >/dev/null || ! ls /usr/share/sounds/sf2/*.sf2 >/dev/null 2>&1; then
  echo "the collection's tools are not installed (scripts/deps.sh installs them): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tools="$repo/tools/collection"

"$python" -m unittest discover -s "$tools" -p 'test_*.py'
"$python" "$tools/make_songs.py" --out "$work/songs" --sets A --only 2,10 --seconds 10
"$python" "$tools/report.py" --collection "$work/songs" --sets A --corvane "$corvane" \
  --markdown "$work/presets.md" --chart "$work/presets.png" --json "$work/figures.json"
# Any two outputs of a song score the same way from the command line (the
# effect's own output, as the run "karaoke" is).
"$corvane" process "$work/songs/A/02-organ-soul/mix.wav" -o "$work/k.wav" --quiet --refine off
"$python" "$tools/score.py" files --song "$work/songs/A/02-organ-soul" --karaoke "$work/k.wav" \
  --vocals "$work/songs/A/02-organ-soul/vocals.wav" --json "$work/files.json"
grep -q '^## Targets' "$work/presets.md"
"$python" - "$work/figures.json" "$work/presets.png" <<'PY'
import json, sys
from PIL import Image
import numpy as np
figures = json.load(open(sys.argv[1]))["sets"]["A"]
def median(label, mode, key):
    songs = next(r for r in figures if r["label"] == label and r["mode"] == mode)["songs"]
    return float(np.median([s[key] for s in songs.values()]))
files = json.load(open(sys.argv[1].replace("figures.json", "files.json")))
checks = [
    ("karaoke lowers the vocal", median("karaoke", "remove", "attenuation") > 4.0),
    ("karaoke keeps the accompaniment", median("karaoke", "remove", "sdr") > 2.0),
    ("vocals brings out the vocal", median("vocals", "isolate", "sdr") > 1.0),
    ("the oracle mask is the best Isolate", median("oracle mask", "isolate", "sdr") > median("vocals", "isolate", "sdr")),
    ("the balance correction helps a lead off the centre",
     median("karaoke", "remove", "attenuation") > median("karaoke, balance off", "remove", "attenuation")),
    ("the true vocal scores as a perfect vocal", files["isolate"]["sdr"] > 100.0),
    ("a file of corvane's scores like its run", abs(files["remove"]["attenuation"] -
     next(r for r in figures if r["label"] == "karaoke" and r["mode"] == "remove")["songs"]["02-organ-soul"]["attenuation"]) < 0.01),
]
for what, ok in checks:
    print(("ok   " if ok else "FAIL ") + what)
width, height = Image.open(sys.argv[2]).size
print(f"chart {width}x{height}")
sys.exit(0 if all(ok for _, ok in checks) and width > 0 else 1)
PY
