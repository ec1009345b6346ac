#!/usr/bin/env bash
# Regenerates the report of the named presets, docs/presets.md and
# docs/presets.png, in one command:
#   bash tools/collection/report.sh
# It installs the tools (with the full General MIDI sound font), builds
# corvane, writes the test collection (out/collection: twelve songs, seed 1,
# the one the presets were tuned on) and a held-out one (out/collection-seed2)
# when they are missing, and scores the presets on both. About five minutes
# on two cores, most of it the build.
#   TUNE=1 bash tools/collection/report.sh   first runs the search (tune.py)
#                                             for each preset again, and prints
#                                             the values it found (an hour)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/deps.sh --collection >&2
bash scripts/build.sh >&2
corvane=build/apps/cli/corvane
python=/usr/bin/python3
tools=tools/collection
for seed in 1 2; do
  dir=out/collection$([ "$seed" = 1 ] || echo "-seed$seed")
  if [ ! -f "$dir/12-electronic/song.json" ]; then
    "$python" "$tools/make_songs.py" --out "$dir" --seed "$seed" --soundfont /usr/share/sounds/sf2/FluidR3_GM.sf2
  fi
done
if [ "${TUNE:-0}" = 1 ]; then
  for preset in karaoke karaoke-gentle vocals; do
    "$python" "$tools/tune.py" --collection out/collection --preset "$preset" --corvane "$corvane" \
      --out "out/tuned-$preset.json" --log "out/tune-$preset.jsonl" | tail -1
  done
  echo "the values found are in out/tuned-*.json; src/effect/named_presets.cpp holds the table" >&2
fi
"$python" "$tools/report.py" --collection out/collection --heldout out/collection-seed2 --corvane "$corvane" \
  --markdown docs/presets.md --chart docs/presets.png --json out/presets-figures.json
