#!/usr/bin/env bash
# jalv.gtk3 with the plug-in's own UI, as a user starts it: a private X
# server and JACK server, the plug-in with the `karaoke` preset chosen on
# the command line. The editor is shown in jalv's window and holds the
# preset's values (its picture is the command line's drawing of that
# preset, outside the knobs' shimmer); ended as a window manager or a
# session ends it (SIGTERM), jalv exits with 0.
# Usage: jalv_test.sh LV2_DIR TOOLS CLI [--sanitized]
set -u
LV2_DIR=$1 TOOLS=$2 CLI=$3
source "$(dirname "$0")/common.sh"
refuse_sanitized "${4:-}"
need jalv.gtk3 jackd xwininfo import
uri=urn:corvane:plugins:vocal-remover
start_xvfb
export JACK_DEFAULT_SERVER="corvane-hosts-$$"
start jackd jackd --no-realtime -d dummy -r 48000 -p 256
jackd_pid=$last_pid
sleep 1.5
kill -0 "$jackd_pid" 2>/dev/null || fail "jackd did not start: $(cat "$work/jackd.log")"

start jalv jalv.gtk3 -p "$uri#preset-karaoke" "$uri"
jalv_pid=$last_pid
editor_window() { xwininfo -root -tree | awk '/ 783x289\+0\+0 / {print $1}' | tail -1; }
until_true 30 sh -c "xwininfo -root -tree | grep -q ' 783x289+0+0 '" ||
  fail "jalv.gtk3 shows no editor: $(cat "$work/jalv.log")"
window=$(editor_window)
echo "jalv.gtk3 shows the editor in window $window"

"$CLI" editor --png "$work/expected.png" --preset karaoke || fail "corvane editor --png failed"
# The knobs' shimmer comes from the process-wide generator: a few squares
# differ; a knob in another place differs in thousands of pixels.
compare() {
  import -window "$window" "$work/shown.png" 2>/dev/null && "$PYTHON" - "$work/shown.png" "$work/expected.png" <<'PY'
import sys
import numpy as np
from PIL import Image
shown = np.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=int)
expected = np.asarray(Image.open(sys.argv[2]).convert("RGB"), dtype=int)
if shown.shape != expected.shape:
    sys.exit(1)
differing = int((np.abs(shown - expected).sum(axis=2) > 0).sum())
print(differing)
sys.exit(0 if differing < 600 else 1)
PY
}
until_true 10 compare || fail "the editor does not show the karaoke preset: $(compare) pixels differ"
echo "the editor holds the karaoke preset's values"

stop "$jalv_pid"
[ "$stopped_status" = 0 ] || fail "jalv.gtk3 ended with $stopped_status after SIGTERM: $(tail -5 "$work/jalv.log")"
echo "jalv.gtk3 ended cleanly"
