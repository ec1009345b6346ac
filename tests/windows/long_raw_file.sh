#!/usr/bin/env bash
# A long recording through corvane-host under wine: 300 MB of raw float
# samples (about 14 minutes at 44.1 kHz), more than a 32-bit process could
# hold at once, streamed a buffer at a time. Every frame must come out and
# no temporary file may be left.
# Usage: long_raw_file.sh HOST_EXE WORK_DIR
set -eu
host="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
bytes=$((300 * 1024 * 1024))
# A sparse file: silence that takes no room on disk.
truncate -s "$bytes" "$work/long.raw"
status=0
wine "$host" process --format f32 --rate 44100 --timeout 600 "$work/long.raw" "$work/out.raw" >"$work/log" 2>&1 ||
  status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/log"
  echo "corvane-host ended with $status on a 300 MB file"
  exit 1
fi
got=$(stat -c %s "$work/out.raw")
[ "$got" -eq "$bytes" ] || { echo "the output holds $got of $bytes bytes"; exit 1; }
leftover=$(find "$work" -name '*.part' | wc -l)
[ "$leftover" -eq 0 ] || { echo "a temporary file was left"; exit 1; }
echo "300 MB streamed through the DLL: $(tail -n 1 "$work/log")"
