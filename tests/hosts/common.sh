# Sourced by the host tests: the rules every one of them follows.
#  - A host that is not installed skips the test (exit 77), saying which,
#    unless CORVANE_HOSTS_REQUIRED=1 (the CI's hosts job), where it fails.
#  - A host that is installed but cannot be started fails, saying why.
#  - Every process a test starts is ended by its process id, and its
#    files live in a folder of its own that goes with it.
# The caller sets LV2_DIR (the folder holding corvane.lv2) and TOOLS (the
# folder of the build's test programs) before sourcing.
set -u
HOSTS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PYTHON=/usr/bin/python3   # Debian's, with numpy and soundfile
LV2_DIR=$(cd "$LV2_DIR" && pwd)
TOOLS=$(cd "$TOOLS" && pwd)
export LV2_PATH="$LV2_DIR"
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-host.XXXXXX")
# Whatever a host keeps between runs stays in here, not in the user's home.
export XDG_CONFIG_HOME="$work/xdg/config" XDG_CACHE_HOME="$work/xdg/cache" XDG_DATA_HOME="$work/xdg/data" \
  XDG_STATE_HOME="$work/xdg/state"
started=()

cleanup() {
  local pid
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    kill "$pid" 2>/dev/null && { timeout 5 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null; }
  done
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; exit 1; }

# need TOOL... [-- why]: every tool on the PATH, or skip (fail in CI).
need() {
  local tool missing=()
  for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
  ((${#missing[@]} == 0)) && return 0
  if [ "${CORVANE_HOSTS_REQUIRED:-0}" = 1 ]; then
    fail "${missing[*]} not installed (scripts/deps.sh --hosts installs the hosts)"
  fi
  echo "skipped: ${missing[*]} not installed (scripts/deps.sh --hosts installs the hosts)"
  exit 77
}

# A sanitizer build's plug-in loads only into programs built with the
# sanitizer: the real hosts cannot take it.
refuse_sanitized() {
  if [ "${1:-}" = "--sanitized" ]; then
    echo "skipped: this build's plug-in runs under a sanitizer, which a host's process does not load"
    exit 77
  fi
}

# start NAME COMMAND...: runs COMMAND in the background with its output in
# $work/NAME.log and remembers its process id in $last_pid.
start() {
  local name=$1
  shift
  "$@" >"$work/$name.log" 2>&1 &
  last_pid=$!
  started+=("$last_pid")
}

# stop PID: ends one process we started (SIGTERM) and waits for it; its
# exit status goes into $stopped_status.
stop() {
  kill "$1" 2>/dev/null
  stopped_status=0
  wait "$1" 2>/dev/null || stopped_status=$?
}

# until_true SECONDS COMMAND...: retries COMMAND every 0.2 s.
until_true() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# A private X server for this test (the display it chose is in $DISPLAY).
start_xvfb() {
  need Xvfb
  local fifo="$work/display"
  mkfifo "$fifo"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$fifo" >"$work/xvfb.log" 2>&1 &
  started+=("$!")
  local number
  read -r -t 20 number <"$fifo" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$number"
}

# reported_latency RATE [BLOCK]: what the plug-in reports on its latency port.
reported_latency() { "$TOOLS/corvane-reported-latency" "$@"; }
