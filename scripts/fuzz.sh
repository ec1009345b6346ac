#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, clang) into build-fuzz/ and runs each one:
# first over its regression inputs (fuzz/regressions/TARGET/: every input
# that ever found a fault), then from seeds made afresh (fuzz_seeds) and the
# corpus earlier runs grew (build-fuzz/corpus/TARGET/), for a bounded time,
# with the targets' shared dictionary (fuzz/corvane.dict) and quick inputs
# scheduled more often than slow ones.
#   scripts/fuzz.sh                       60 s per target (what CI runs)
#   scripts/fuzz.sh --seconds 14400       four hours per target
#   scripts/fuzz.sh --target preset_fuzzer --seconds 600
# A finding stops the run with a non-zero exit and is written to
# build-fuzz/findings/TARGET/; once fixed, copy it into
# fuzz/regressions/TARGET/ so that it is replayed from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
targets=(exports_fuzzer audio_reader_fuzzer preset_fuzzer)
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --target) targets=("$2"); shift 2 ;;
    *) echo "usage: scripts/fuzz.sh [--seconds N] [--target NAME]" >&2; exit 2 ;;
  esac
done

bash scripts/deps.sh --fuzz
dir=build-fuzz
CC=clang CXX=clang++ cmake -S fuzz -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j2 --target "${targets[@]}" fuzz_seeds
rm -rf "$dir/seeds"
"$dir/fuzz_seeds" "$dir/seeds"

# A smaller quarantine than the default 256 MB: freed memory is reused
# sooner, so an effect made after one freed costs no fresh pages; a use
# after free within the last 32 MB of frees is still caught.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
for target in "${targets[@]}"; do
  case "$target" in
    exports_fuzzer) seeds=exports ;;
    audio_reader_fuzzer) seeds=audio ;;
    preset_fuzzer) seeds=preset ;;
    *) echo "fuzz.sh: unknown target $target" >&2; exit 2 ;;
  esac
  corpus="$dir/corpus/$target"
  findings="$dir/findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$dir/$target.log"
  regressions=(fuzz/regressions/"$target"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== $target: ${#regressions[@]} regression inputs"
    if ! "$dir/$target" -artifact_prefix="$findings/" "${regressions[@]}" >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz.sh: $target fails on a regression input" >&2
      exit 1
    fi
  fi
  echo "== $target: fuzzing for $seconds s"
  status=0
  "$dir/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -max_len=65536 \
    -dict=fuzz/corvane.dict -entropic_scale_per_exec_time=1 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "$dir/seeds/$seeds" \
    >"$log" 2>&1 || status=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz.sh: $target found a fault; the input is in $findings/" >&2
    exit 1
  fi
done
echo "fuzz.sh: ${#targets[@]} targets ran ${seconds} s each; no fault found"
