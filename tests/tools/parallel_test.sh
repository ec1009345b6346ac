#!/usr/bin/env bash
# The GNU parallel recipe on this machine (the ssh login ":" is the local
# machine, with 3 job slots): a run interrupted with Ctrl-C (SIGINT to the
# whole process group, as a terminal sends it) while one job waits on a
# pipe and others are done, then the same command again, which processes
# exactly what the first run left undone and skips the rest.
#   parallel_test.sh CORVANE REPO
set -euo pipefail
export CORVANE=$1
command -v parallel >/dev/null || { echo "GNU parallel is not installed: skipped"; exit 77; }
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/library_inputs.sh"
make_inputs "$work" 10
# The fourth file is a pipe nobody writes to: its job waits until the Ctrl-C.
waiting=$(sed -n 4p "$work/list.txt")
rm "$waiting"
mkfifo "$waiting"

recipe() {
  parallel --will-cite --sshlogin 3/: "$CORVANE" process --skip-existing --json --quiet {} :::: "$work/list.txt"
}
export -f recipe
export work
setsid bash -c recipe >"$work/run1" 2>"$work/run1.err" &
pid=$!
for _ in $(seq 600); do
  [ "$(find "$work/a" "$work/b" -name '*.karaoke.wav' | wc -l)" -ge 4 ] && break
  sleep 0.1
done
kill -INT -- "-$pid"
wait "$pid" && fail "the interrupted run ended with success"
pid=""
if find "$work" -name '.*.part' | grep -q .; then fail "a partial file was left: $(find "$work" -name '.*.part')"; fi
if [ -f "${waiting%.wav}.karaoke.wav" ]; then fail "the waiting job has an output"; fi
# What the first run finished, by the files themselves (a job's summary
# line may be lost to the interruption; its file is not).
finished=$(while read -r input; do if [ -f "${input%.wav}.karaoke.wav" ]; then echo "$input"; fi; done \
  <"$work/list.txt" | sort)
count=$(grep -c . <<<"$finished" || true)
((count >= 4)) || fail "only $count files were done before the interruption"

rm "$waiting"
cp "$work/demo/demo-mix.wav" "$waiting"
bash -c recipe >"$work/run2" 2>"$work/run2.err" || fail "the second run failed: $(cat "$work/run2.err")"
inputs() { sed 's/^{"input":"\([^"]*\)".*/\1/' | sort; }
skipped=$(grep '"skipped":true' "$work/run2" | inputs)
processed=$(grep '"ok":true' "$work/run2" | grep -v '"skipped"' | inputs)
[ "$skipped" = "$finished" ] || fail "the second run skipped other files than the first run finished"
diff <(sort "$work/list.txt") <(printf '%s\n%s\n' "$finished" "$processed" | sort) >/dev/null ||
  fail "the two runs together did not process every file exactly once"
echo "GNU parallel: $count files before the interruption, the other $((10 - count)) after it"
