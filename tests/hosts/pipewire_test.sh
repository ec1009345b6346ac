#!/usr/bin/env bash
# PipeWire's filter-chain with the drop-in of tools/pipewire, as a user runs
# it: a private D-Bus, pipewire and wireplumber started here with the
# drop-in under a private XDG_CONFIG_HOME, a null sink as the default
# output, a file played into "Corvane karaoke" with pw-play. One recording
# stream takes the sink's input (its monitor) and the null sink's monitor
# in the same cycles, so the lag between them is exact: it must be the
# plug-in's reported latency plus one quantum (filter-chain does not
# publish the latency, and hands the output on one cycle later). The
# output, at that lag, is the command line's output of the same input with
# the same preset (to the sample while the plug-in re-blocks the host's
# buffers; within a residual 3 dB below the signal in any case, see
# ardour_test.sh), its centre removed. Then the mode is switched live with
# pw-cli, and a named preset's values applied from presets/*.props.
# Usage: pipewire_test.sh LV2_DIR TOOLS CLI [--sanitized]
set -u
LV2_DIR=$1 TOOLS=$2 CLI=$3
source "$(dirname "$0")/common.sh"
refuse_sanitized "${4:-}"
need pipewire wireplumber pw-cli pw-play pw-record pw-link pw-dump dbus-run-session
if [ -z "${CORVANE_PRIVATE_BUS:-}" ]; then
  # Everything below runs on a D-Bus of its own, which ends with it.
  trap - EXIT
  rm -rf "$work"
  CORVANE_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
repo="$HOSTS_DIR/../.."
quantum=1024
rate=48000

mkdir -p "$work/config/pipewire/pipewire.conf.d" "$work/runtime"
chmod 700 "$work/runtime"
cp "$repo/tools/pipewire/corvane-karaoke.conf" "$work/config/pipewire/pipewire.conf.d/"
cat >"$work/config/pipewire/pipewire.conf.d/test-output.conf" <<CONF
context.properties = { default.clock.rate = $rate default.clock.quantum = $quantum
                       default.clock.min-quantum = $quantum default.clock.max-quantum = $quantum }
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = "test-output" media.class = Audio/Sink
             audio.position = [ FL FR ] object.linger = true } }
]
CONF
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

# Four seconds: silence, then a centred tone that swells, over noise of its
# own on each side.
"$PYTHON" - "$work/in.wav" $rate <<'PY'
import sys
import numpy as np, soundfile as sf
rate = int(sys.argv[2])
t = np.arange(4 * rate) / rate
tone = 0.3 * np.sin(2 * np.pi * 330 * t) * (1 + 0.5 * np.sin(2 * np.pi * 1.3 * t))
x = np.stack([tone, tone], 1) + 0.1 * np.random.default_rng(5).standard_normal((len(t), 2))
x[: rate // 4] = 0
sf.write(sys.argv[1], x.astype(np.float32), rate, subtype="FLOAT")
PY
latency=$(reported_latency $rate $quantum) || fail "the plug-in's latency could not be read"
echo "the plug-in reports $latency frames at $rate Hz; the quantum is $quantum"

start pipewire pipewire
until_true 30 pw-cli info 0 || fail "pipewire did not start: $(cat "$work/pipewire.log")"
start wireplumber wireplumber
until_true 30 sh -c 'pw-link -o | grep -q "^corvane_karaoke.output:output_FR"' ||
  fail "the Corvane karaoke sink did not appear: $(tail -5 "$work/pipewire.log")"
until_true 30 sh -c 'pw-link -l | grep -q "test-output:playback_FR"' ||
  fail "wireplumber did not link the sink to the output: $(tail -5 "$work/wireplumber.log")"
start record pw-record --target 0 -P '{ node.name = corvane-probe node.autoconnect = false }' \
  --rate $rate --channels 4 --channel-map FL,FR,RL,RR --format f32 "$work/probe.wav"
recorder=$last_pid
until_true 30 sh -c 'pw-link -i | grep -q "^corvane-probe:input_RR"' || fail "pw-record did not start"
{ pw-link corvane_karaoke:monitor_FL corvane-probe:input_FL && pw-link corvane_karaoke:monitor_FR corvane-probe:input_FR &&
  pw-link test-output:monitor_FL corvane-probe:input_RL && pw-link test-output:monitor_FR corvane-probe:input_RR; } ||
  fail "the recording could not be linked"
timeout 30 pw-play --target corvane_karaoke "$work/in.wav" || fail "pw-play failed"
sleep 0.3
kill -INT "$recorder"
wait "$recorder"

# Live: Isolate, then the vocals preset's values.
mode() { pw-dump corvane_karaoke | grep -A1 '"corvane:mode"' | tail -1 | tr -dc '0-9.'; }
pw-cli set-param corvane_karaoke Props '{ params = [ "corvane:mode" 1 ] }' >/dev/null || fail "pw-cli set-param"
until_true 5 sh -c "[ \"\$(pw-dump corvane_karaoke | grep -A1 '\"corvane:mode\"' | tail -1 | tr -dc '0-9.')\" = 1.000000 ]" ||
  fail "the mode did not change to Isolate: $(mode)"
echo "pw-cli switched the mode to Isolate"
pw-cli set-param corvane_karaoke Props "$(cat "$repo/tools/pipewire/presets/vocals.props")" >/dev/null ||
  fail "pw-cli set-param with presets/vocals.props"
bass=$(awk '/"corvane:bass_hz"/ {printf "%.6f", $2}' "$repo/tools/pipewire/presets/vocals.props")
until_true 5 sh -c "pw-dump corvane_karaoke | grep -A1 '\"corvane:bass_hz\"' | tail -1 | grep -q '$bass'" ||
  fail "the vocals preset's values did not arrive"
echo "pw-cli applied presets/vocals.props"

# The recording: the sink's input in channels 1-2, its output in 3-4.
"$PYTHON" - "$work" <<'PY'
import sys
import soundfile as sf
work = sys.argv[1]
x, rate = sf.read(f"{work}/probe.wav", dtype="float32")
sf.write(f"{work}/sink-in.wav", x[:, :2], rate, subtype="FLOAT")
sf.write(f"{work}/sink-out.wav", x[:, 2:], rate, subtype="FLOAT")
PY
"$CLI" process "$work/sink-in.wav" -o "$work/cli.wav" --preset karaoke --quiet ||
  fail "corvane process failed"
"$PYTHON" "$HOSTS_DIR/audio_check.py" "$work/sink-out.wav" "$work/cli.wav" --lag $((latency + quantum)) --residual-db -3 ||
  fail "the sink's output is not the command line's at the reported latency plus one quantum"
# The karaoke preset takes about 1 dB of this signal's sides (the command
# line's output too): 2 dB still tells a kept side from a removed one.
"$PYTHON" "$HOSTS_DIR/audio_check.py" centre "$work/sink-in.wav" "$work/sink-out.wav" --lag $((latency + quantum)) \
  --sides-db 2 ||
  fail "the centre was not removed"
echo "PipeWire: lag $((latency + quantum)) frames = $latency reported + $quantum quantum, centre removed"
