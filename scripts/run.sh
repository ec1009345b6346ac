#!/usr/bin/env bash
# Installs what is missing, builds the command-line processor and the
# library (nothing else), and runs it.
#   scripts/run.sh                   the built-in demo, into out/demo
#   scripts/run.sh song.wav [opts]   processes song.wav (same as: process song.wav)
#   scripts/run.sh COMMAND [args]    any corvane command: process, info, params, preset, demo
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh >&2
bash scripts/build.sh --cli >&2
corvane=build/apps/cli/corvane
if [ $# -eq 0 ]; then
  exec "$corvane" demo out/demo --force
fi
case "$1" in
  process | info | params | preset | demo | editor | -h | --help | --version) exec "$corvane" "$@" ;;
  *) exec "$corvane" process "$@" ;;
esac
