#!/usr/bin/env bash
# Installs what is missing, builds, and runs the command-line processor.
# With no arguments it runs the built-in demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh >&2
bash scripts/build.sh >&2
if [ $# -eq 0 ]; then
  set -- info
fi
exec build/apps/cli/corvane "$@"
