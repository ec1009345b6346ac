#!/usr/bin/env bash
# One task of a Slurm job array over a music library: processes its slice
# of a list of input files (one path a line) with `corvane process
# --skip-existing`, so that a task, or the whole array, can simply be
# submitted again after an interruption and does only what is missing.
#
#   corvane-task.sh LIST [corvane process options...]
#
# The slice: the non-empty lines of LIST are numbered from 0, and task k of
# n takes the lines whose number modulo n is k (every n-th line, so that
# long albums spread over the tasks). k and n come from Slurm:
#   k = (SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN) / SLURM_ARRAY_TASK_STEP
#   n = SLURM_ARRAY_TASK_COUNT
# (MIN defaults to 0, STEP to 1), so --array=0-15, --array=1-16 and
# --array=0-30:2 all cover the list once. CORVANE names the program
# (default: corvane on PATH). Exit code: corvane's (0 all done or skipped,
# 1 some file failed, 130 interrupted); 0 for a task whose slice is empty.
set -euo pipefail
if (($# < 1)); then
  echo "usage: $0 LIST [corvane process options...]" >&2
  exit 2
fi
list=$1
shift
: "${SLURM_ARRAY_TASK_ID:?not set: run this as a task of a Slurm job array}"
: "${SLURM_ARRAY_TASK_COUNT:?not set: run this as a task of a Slurm job array}"
min=${SLURM_ARRAY_TASK_MIN:-0}
step=${SLURM_ARRAY_TASK_STEP:-1}
count=$SLURM_ARRAY_TASK_COUNT
task=$(((SLURM_ARRAY_TASK_ID - min) / step))
if ((task < 0 || task >= count)); then
  echo "$0: task $SLURM_ARRAY_TASK_ID is outside the array ($count tasks from $min, step $step)" >&2
  exit 2
fi
corvane=${CORVANE:-corvane}

slice=$(awk -v n="$count" -v k="$task" '{ sub(/\r$/, "") } length($0) > 0 { if (i++ % n == k) print }' "$list")
if [ -z "$slice" ]; then
  echo "task $task of $count: nothing in its slice of $list" >&2
  exit 0
fi
printf '%s\n' "$slice" | "$corvane" process --from-list - --skip-existing "$@"
