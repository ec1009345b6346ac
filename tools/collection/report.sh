#!/usr/bin/env bash
# Regenerates the report of the named presets, docs/presets.md and
# docs/presets.png, in one command:
#   bash tools/collection/report.sh
# It installs the tools (with the full General MIDI sound font), builds
# corvane, writes the three sets of the collection (out/collection/A, B and
# C, twelve songs each, from seeds 11, 12 and 13) when they are missing,
# and scores every preset on each, with and without the refinement stage.
# On two cores: about 20 minutes to make the sets the first time, 20 to
# score them.
#   TUNE=1 bash tools/collection/report.sh   first runs the search (tune.py)
#                                             on set A for karaoke, vocals
#                                             and karaoke-gentle, then the
#                                             refinement's recipe of each
#                                             mode (tune_refine.py), and
#                                             prints the values they found
#                                             (about two hours)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/deps.sh --collection >&2
bash scripts/build.sh >&2
corvane=build/apps/cli/corvane
python=/usr/bin/python3
tools=tools/collection
for set in A B C; do
  if [ ! -f "out/collection/$set/manifest.json" ] ||
    [ "$("$python" -c "import json,sys; print(len(json.load(open(sys.argv[1]))['songs']))" \
      "out/collection/$set/manifest.json")" != 12 ]; then
    nice -n 10 "$python" "$tools/make_songs.py" --out out/collection --sets "$set" \
      --soundfont /usr/share/sounds/sf2/FluidR3_GM.sf2
  fi
done
if [ "${TUNE:-0}" = 1 ]; then
  for preset in karaoke vocals karaoke-gentle; do
    nice -n 10 "$python" "$tools/tune.py" --collection out/collection/A --preset "$preset" --corvane "$corvane" \
      --out "out/tuned-$preset.json" --log "out/tune-$preset.jsonl" | tail -1
  done
  echo "the values found are in out/tuned-*.json; src/params/named_presets.cpp holds the table" >&2
  for mode in remove isolate; do
    nice -n 10 "$python" "$tools/tune_refine.py" --collection out/collection/A --mode "$mode" --corvane "$corvane" \
      --log "out/tune-refine-$mode.jsonl" | tail -1
  done
  echo "apps/cli/separation/refine_recipe.cpp holds the refinement's recipes" >&2
fi
nice -n 10 "$python" "$tools/report.py" --collection out/collection --sets A,B,C --corvane "$corvane" \
  --markdown docs/presets.md --chart docs/presets.png --json out/presets-figures.json
