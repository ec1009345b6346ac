#!/usr/bin/env bash
# The way docs/windows.md tries the DLL on a song: sox turns a WAV file into raw
# samples, corvane-host runs them through CorvaneX20.dll under wine, and sox
# turns the result back into a WAV file, in 16-bit and in float. The result
# must have every frame of the input and carry sound.
# Usage: sox_round_trip.sh HOST_EXE WORK_DIR
set -eu
host="$1"
work="$2"
mkdir -p "$work"
# Two seconds of a centred voice-like tone and a left-only one.
sox -n -r 44100 -c 2 -b 16 "$work/song.wav" synth 2 sine 220 sine 330 remix 1,2 2 gain -6
frames=$(soxi -s "$work/song.wav")
for format in s16 f32; do
  case "$format" in
    s16) encoding=(-e signed-integer -b 16) ;;
    f32) encoding=(-e floating-point -b 32) ;;
  esac
  sox "$work/song.wav" -t raw "${encoding[@]}" "$work/song.$format.raw"
  wine "$host" process --format "$format" --rate 44100 --set 0=0 "$work/song.$format.raw" "$work/out.$format.raw"
  sox -t raw -r 44100 -c 2 "${encoding[@]}" "$work/out.$format.raw" "$work/karaoke.$format.wav"
  got=$(soxi -s "$work/karaoke.$format.wav")
  [ "$got" -eq "$frames" ] || { echo "$format: $got frames out of $frames"; exit 1; }
  peak=$(sox "$work/karaoke.$format.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || { echo "$format: silent output (peak $peak)"; exit 1; }
  echo "$format: $got frames through the DLL, peak $peak"
done
