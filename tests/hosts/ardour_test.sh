#!/usr/bin/env bash
# Ardour 7, headless through its Lua tools (ardour7-lua, the Dummy
# backend), as a user would use the plug-in there: inserted on a track that
# holds a region, a named preset chosen from the plug-in's preset list, the
# session exported. Ardour must report the plug-in's latency and compensate
# it: the export lines up with the command line's output of the same
# region (lag 0 at the cross-correlation's peak, not the latency), with the
# centre removed. Ardour runs the plug-in while the transport stands, so
# its frames fall elsewhere than the command line's and the samples differ
# in detail (a residual 7 to 10 dB below the signal); the plug-in bypassed
# leaves one about 9 dB above it, so 3 dB below tells them apart.
# Ardour sometimes exports silence or crashes when it exits: each try is a
# new session, judged by the file it wrote, three tries at most.
# Usage: ardour_test.sh LV2_DIR TOOLS CLI [--sanitized]
set -u
LV2_DIR=$1 TOOLS=$2 CLI=$3
source "$(dirname "$0")/common.sh"
refuse_sanitized "${4:-}"
need ardour7-lua
rate=44100
frames=$((4 * rate))
preset=karaoke
latency=$(reported_latency $rate 1024) || fail "the plug-in's latency could not be read"
echo "the plug-in reports $latency frames at $rate Hz"

export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
cp "$HOSTS_DIR/ardour/test_signal.lua" "$XDG_CONFIG_HOME/ardour7/scripts/corvane_test_signal.lua"
cp "$HOSTS_DIR/ardour/float_wav.preset" "$XDG_CONFIG_HOME/ardour7/export/corvane-float-wav.preset"

# A complete export: a stereo float file of the range's length, not silent.
complete() {
  "$PYTHON" - "$1" $frames <<'PY'
import sys
import numpy as np, soundfile as sf
x, _ = sf.read(sys.argv[1], dtype="float32", always_2d=True)
sys.exit(0 if x.shape == (int(sys.argv[2]), 2) and np.abs(x).max() > 0.01 else 1)
PY
}

session=""
for try in 1 2 3; do
  session="$work/session$try"
  CORVANE_SESSION="$session" CORVANE_RATE=$rate CORVANE_FRAMES=$frames CORVANE_PRESET=$preset \
    timeout 120 ardour7-lua "$HOSTS_DIR/ardour/export.lua" >"$work/ardour$try.log" 2>&1
  status=$?
  if [ -f "$session/out/export.wav" ] && complete "$session/out/export.wav"; then
    [ $status -eq 0 ] || echo "try $try: ardour7-lua exited with $status after a complete export"
    break
  fi
  echo "try $try: no complete export (exit $status): $(grep -E 'Error|error' "$work/ardour$try.log" | tail -3)"
  session=""
done
[ -n "$session" ] || { cat "$work/ardour3.log"; fail "Ardour made no complete export in three tries"; }
log="$work/ardour$try.log"
grep -qx "preset $preset" "$log" || fail "Ardour did not load the $preset preset: $(cat "$log")"
grep -qx "plug-in latency $latency" "$log" || fail "Ardour sees another latency: $(grep latency "$log")"
echo "Ardour: $(grep -E '^(plug-in|track) latency' "$log" | tr '\n' ' ')"

# The region's two channels as one stereo file, through the command line.
"$PYTHON" - "$work/region.wav" $(sed -n 's/^source //p' "$log") <<'PY'
import sys
import numpy as np, soundfile as sf
left, rate = sf.read(sys.argv[2], dtype="float32")
right, _ = sf.read(sys.argv[3], dtype="float32")
sf.write(sys.argv[1], np.stack([left, right], 1), rate, subtype="FLOAT")
PY
"$CLI" process "$work/region.wav" -o "$work/cli.wav" --preset $preset --quiet || fail "corvane process failed"
"$PYTHON" "$HOSTS_DIR/audio_check.py" "$session/out/export.wav" "$work/cli.wav" --lag 0 --residual-db -3 ||
  fail "Ardour's export is not the command line's output of the region, compensated"
# The karaoke preset takes about 1 dB of this signal's sides (the command
# line's output too): 2 dB still tells a kept side from a removed one.
"$PYTHON" "$HOSTS_DIR/audio_check.py" centre "$work/region.wav" "$session/out/export.wav" --lag 0 --sides-db 2 ||
  fail "the centre was not removed"
echo "Ardour compensated the $latency frames: the export lines up with the region"
