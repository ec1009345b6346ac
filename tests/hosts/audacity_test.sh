#!/usr/bin/env bash
# Audacity 3.2, as a user meets the plug-in there: started once to find the
# plug-ins (the script pipe of a first start never answers), then again with
# mod-script-pipe enabled. A stereo file imported, Effect > Corvane... opened
# from the menu: the dialog shows the editor itself (the GTK 3 UI; the X11
# one would need suil's wrapper modules, which this Audacity cannot load).
# Isolate chosen on the editor, the dialog's Apply pressed, the result
# exported: it is Isolate, so the editor wrote the mode back to Audacity.
# Audacity does not compensate the latency the plug-in reports, so the
# result lags
# the command line's output by exactly that many frames (and its last ones
# are cut); the samples differ in detail where the frames fall elsewhere
# (see ardour_test.sh). One Audacity at a time: its pipes have fixed names.
# Usage: audacity_test.sh LV2_DIR TOOLS CLI [--sanitized]
set -u
LV2_DIR=$1 TOOLS=$2 CLI=$3
source "$(dirname "$0")/common.sh"
refuse_sanitized "${4:-}"
need audacity xdotool xwininfo import flock
exec 8>"${TMPDIR:-/tmp}/corvane-audacity-test.lock"
flock -w 300 8 || fail "another Audacity test kept the lock for five minutes"
rate=44100
latency=$(reported_latency $rate 1024) || fail "the plug-in's latency could not be read"
echo "the plug-in reports $latency frames at $rate Hz"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/tmp"
config="$XDG_CONFIG_HOME/audacity/audacity.cfg"
start_xvfb

"$PYTHON" - "$work/in.wav" $rate <<'PY'
import sys
import numpy as np, soundfile as sf
rate = int(sys.argv[2])
t = np.arange(4 * rate) / rate
tone = 0.3 * np.sin(2 * np.pi * 330 * t) * (1 + 0.5 * np.sin(2 * np.pi * 1.3 * t))
x = np.stack([tone, tone], 1) + 0.1 * np.random.default_rng(5).standard_normal((len(t), 2))
sf.write(sys.argv[1], x.astype(np.float32), rate, subtype="FLOAT")
PY

# First start: Audacity finds the plug-in and writes its configuration.
start audacity1 audacity
first=$last_pid
until_true 90 grep -q "urn:corvane:plugins:vocal-remover" "$XDG_CONFIG_HOME/audacity/pluginregistry.cfg" ||
  fail "Audacity's first start did not register the plug-in: $(tail -5 "$work/audacity1.log")"
until_true 30 grep -q '^mod-script-pipe=' "$config" || fail "Audacity wrote no module settings"
sleep 1
stop "$first"
# Second start: the script pipe on, no splash, no recovery of the project
# the first start left, temporary files here.
"$PYTHON" - "$config" "$HOME/tmp" <<'PY'
import re, sys
path, temp = sys.argv[1], sys.argv[2]
text = open(path).read()
text = re.sub(r"^mod-script-pipe=\d+$", "mod-script-pipe=1", text, flags=re.M)
text = re.sub(r"\[ActiveProjects\]\n(?:[^\[].*\n)*", "", text)
text = re.sub(r"^TempDir=.*$", f"TempDir={temp}", text, flags=re.M)
text = text.replace("[GUI]\n", "[GUI]\nShowSplashScreen=0\n", 1)
open(path, "w").write(text)
PY
rm -rf "$HOME/tmp/"*
# Audacity makes its pipes anew when it starts: a client that opened the
# old ones would wait for ever.
pipes=(/tmp/audacity_script_pipe.to.$(id -u) /tmp/audacity_script_pipe.from.$(id -u))
rm -f "${pipes[@]}"
start audacity2 audacity
until_true 60 test -p "${pipes[0]}" -a -p "${pipes[1]}" ||
  fail "Audacity's second start made no script pipe: $(tail -5 "$work/audacity2.log")"
pipe() { timeout 60 "$PYTHON" "$HOSTS_DIR/audacity_pipe.py" "$@"; }
# Commands sent before the project window is up are never answered.
until_true 60 xdotool search --name '^Audacity$' || fail "Audacity's second start shows no project window"
sleep 2
pipe "Import2: Filename=$work/in.wav" "SelectAll:" || fail "Audacity did not import the file"

# Effect > Corvane... (the last entry of the Effect menu).
project=$(xdotool search --name '^in$' | head -1)
[ -n "$project" ] || fail "no project window"
editor_shown() { xwininfo -root -tree | grep -q ' 783x289+0+0 '; }
# The dialog instantiates the plug-in, which prepares its buffers then: on
# a loaded machine that takes a while, so the wait is long and a second
# try is only for a menu that did not open.
for try in 1 2; do
  xdotool key alt+c && sleep 1 && xdotool key End && sleep 0.5 && xdotool key Return
  until_true 45 editor_shown && break
  xdotool key Escape Escape
done
editor_shown || { import -window root "$work/no-editor.png"; fail "the effect's dialog shows no editor"; }
sleep 1
dialog=$(xwininfo -root -tree | awk '/"Corvane": \("audacity"/ {print $1}' | head -1)
import -window "${dialog:-root}" "$work/audacity-editor.png"
[ -z "${CORVANE_SCREENSHOT:-}" ] || cp "$work/audacity-editor.png" "$CORVANE_SCREENSHOT"
echo "Audacity shows the editor in the effect's dialog"
# Isolate on the editor's mode button, then the dialog's Apply: what the
# editor wrote back is what Audacity applies.
editor=$(xwininfo -root -tree | awk '/ 783x289\+0\+0 / {print $1}' | tail -1)
xdotool mousemove --window "$editor" 82 97 click 1
sleep 0.5
xdotool mousemove --window "$dialog" 745 21 click 1
until_true 30 sh -c "! xwininfo -root -tree | grep -q ' 783x289+0+0 '" || fail "the dialog stayed after Apply"

pipe "Export2: Filename=$work/audacity.wav NumChannels=2" || fail "Audacity could not export"
"$CLI" process "$work/in.wav" -o "$work/cli.wav" --mode isolate --quiet || fail "corvane process failed"
"$PYTHON" "$HOSTS_DIR/audio_check.py" "$work/audacity.wav" "$work/cli.wav" --lag "$latency" --residual-db -3 ||
  fail "Audacity's output is not the command line's Isolate output, late by the reported latency"
echo "Audacity applied the mode set on the editor and does not compensate the latency: its output lags by $latency frames"
