#!/usr/bin/env bash
# The Slurm array's task body run as Slurm runs it, with the array's
# variables set here: across the tasks every file of the list is processed
# exactly once, for arrays of several sizes, numbered from 0 or 1, with a
# step, and with more tasks than files; a task run again skips what is done;
# the sbatch script runs the task body.
#   slurm_task_test.sh CORVANE REPO
set -euo pipefail
export CORVANE=$1
repo=$2
task="$repo/tools/slurm/corvane-task.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/library_inputs.sh"
make_inputs "$work" 7
printf '\n\n' >>"$work/list.txt"  # empty lines are no files

# The slices alone, with a stand-in for corvane that notes what it was given.
cat >"$work/stand-in" <<'STUB'
#!/usr/bin/env bash
[ "$1 $2 $3 $4" = "process --from-list - --skip-existing" ] || { echo "unexpected: $*" >&2; exit 3; }
cat >>"$SLICES"
STUB
chmod +x "$work/stand-in"
for array in "0 1 1" "0 1 3" "1 1 4" "0 2 4" "0 1 7" "3 1 12"; do
  read -r min step count <<<"$array"
  export SLICES="$work/slices-$min-$step-$count"
  : >"$SLICES"
  for ((k = 0; k < count; k++)); do
    SLURM_ARRAY_TASK_MIN=$min SLURM_ARRAY_TASK_STEP=$step SLURM_ARRAY_TASK_COUNT=$count \
      SLURM_ARRAY_TASK_ID=$((min + k * step)) CORVANE="$work/stand-in" bash "$task" "$work/list.txt" 2>/dev/null
  done
  diff <(grep -v '^$' "$work/list.txt" | sort) <(sort "$SLICES") >/dev/null ||
    fail "array of $count tasks from $min, step $step: the slices do not cover the list exactly once"
done
if SLURM_ARRAY_TASK_ID=5 SLURM_ARRAY_TASK_COUNT=3 bash "$task" "$work/list.txt" 2>/dev/null; then
  fail "a task outside the array was not refused"
fi
if bash "$task" "$work/list.txt" 2>/dev/null; then fail "a run outside Slurm was not refused"; fi

# The real program, three tasks: each file once, with its output beside it.
: >"$work/summaries"
for k in 0 1 2; do
  SLURM_ARRAY_TASK_ID=$k SLURM_ARRAY_TASK_COUNT=3 bash "$task" "$work/list.txt" --json --quiet >>"$work/summaries"
done
[ "$(grep -c '"ok":true' "$work/summaries")" -eq 7 ] || fail "not every file was processed: $(cat "$work/summaries")"
diff <(grep -v '^$' "$work/list.txt" | sort) <(sed 's/^{"input":"\([^"]*\)".*/\1/' "$work/summaries" | sort) >/dev/null ||
  fail "the tasks did not process each file exactly once"
while read -r input; do
  [ -z "$input" ] || [ -f "${input%.wav}.karaoke.wav" ] || fail "no output for $input"
done <"$work/list.txt"

# Submitted again (here through the sbatch script): everything is skipped.
SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_TASK_COUNT=3 SLURM_SUBMIT_DIR=$repo SLURM_CPUS_PER_TASK=2 \
  bash "$repo/tools/slurm/corvane-array.sbatch" "$work/list.txt" --json --quiet >"$work/again"
[ "$(grep -c '"skipped":true' "$work/again")" -eq "$(wc -l <"$work/again")" ] && [ -s "$work/again" ] ||
  fail "a task run again did not skip its complete outputs: $(cat "$work/again")"
echo "slurm task body: every file exactly once"
