#!/usr/bin/env bash
# The bundle as the LV2 tools see it: the description validates, lv2ls
# lists the plug-in, lv2info shows the sixteen controls, the latency
# port and the named presets, and jalv runs it against a dummy JACK server
# with control changes.
# Usage: check_bundle.sh LV2_DIR [--no-hosts] (LV2_DIR holds corvane.lv2;
# --no-hosts leaves jalv out, for a sanitizer build's plug-in, which loads
# only into programs built with the sanitizer).
# Exit 77 (skipped) when the LV2 tools are not installed.
set -u
dir=$(cd "$1" && pwd)
uri="urn:corvane:plugins:vocal-remover"
export LV2_PATH="$dir"
for tool in lv2_validate sord_validate lv2ls lv2info; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (lilv-utils, sordi, lv2-dev)"; exit 77; }
done
fail() { echo "FAILED: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lv2_validate "$dir"/corvane.lv2/*.ttl >"$work/validate" 2>&1 || { cat "$work/validate"; fail "lv2_validate"; }
grep -q "Found 0 errors" "$work/validate" || { cat "$work/validate"; fail "lv2_validate reported errors"; }

lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"

lv2info "$uri" >"$work/info" 2>&1 || fail "lv2info"
grep -q "Has latency:       yes, reported by port 20" "$work/info" || fail "no latency port in lv2info"
symbols=$(grep -o 'Symbol: *[a-z_]*' "$work/info" | awk '{print $2}' | tr '\n' ' ')
expected="in_l in_r out_l out_r mode gain_db centre bass_hz treble_hz width centre_profile phase_window_deg phase_profile lifter track_low_hz track_octaves node_width long_nodes track_node short_node latency "
[ "$symbols" = "$expected" ] || fail "ports: $symbols"
presets=$(sed -n '/^\tPresets:/,/^$/p' "$work/info" | awk 'NF {print $NF}' | grep -v ':' | sort | tr '\n' ' ')
[ "$presets" = "karaoke karaoke-gentle vocals " ] || fail "presets: $presets"
echo "description, lv2ls and lv2info: as expected"

# jalv against a dummy JACK server of our own (started first: jalv started
# without a server tries to start one itself and fails).
if [ "${2:-}" = "--no-hosts" ]; then
  echo "jalv not tried: this build's plug-in runs under a sanitizer"
  exit 0
fi
if ! command -v jackd >/dev/null || ! command -v jalv >/dev/null; then
  echo "jalv not tried: jackd or jalv is not installed"
  exit 0
fi
export JACK_DEFAULT_SERVER="corvane-test-$$"
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
trap 'kill "$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null; rm -rf "$work"' EXIT
sleep 1.5
kill -0 "$jackd_pid" 2>/dev/null || { cat "$work/jackd.log"; fail "jackd did not start"; }
{
  printf 'mode = 1\n'; sleep 1; printf 'lifter = 1\ngain_db = -6\n'; sleep 1; printf 'bass_hz = 200\n'; sleep 1
  # jalv finds a preset once its presets were listed.
  printf 'presets\n'; sleep 0.3; printf 'preset %s#preset-karaoke\n' "$uri"; sleep 0.5; printf 'controls\n'; sleep 0.3
} |
  timeout 20 jalv -p -c width=0.3 "$uri" >"$work/jalv.log" 2>&1
status=$?
[ "$status" -eq 0 ] || { cat "$work/jalv.log"; fail "jalv exited with $status"; }
for line in "Sample rate:  48000 Hz" "width = 0.300000" "> mode = 1.000000" "> gain_db = -6.000000" \
  "> bass_hz = 200.000000" "width = 0.762500" "track_octaves = 2.875000"; do
  grep -qF "$line" "$work/jalv.log" || { cat "$work/jalv.log"; fail "jalv did not show: $line"; }
done
if grep -qi "error" "$work/jalv.log"; then cat "$work/jalv.log"; fail "jalv reported an error"; fi
echo "jalv ran the plug-in for three seconds with control changes and the karaoke preset"
