#!/usr/bin/env bash
# A Slurm job array over a music library. Submit it from the checkout (or
# set CORVANE_TASK to corvane-task.sh and CORVANE to the program):
#
#   find /music -name '*.flac' | sort > library.txt
#   sbatch --array=0-31%8 tools/slurm/corvane-array.sbatch library.txt --preset karaoke
#
# Each task processes every 32nd file of the list (corvane-task.sh), beside
# its input as NAME.karaoke.flac unless the options say otherwise (-o is for
# one file; --out-dir flattens folders, so two albums' "01.flac" would
# clash). Run the same command again after an interruption or a failed
# task: outputs that are complete are skipped. The array's size is free;
# more tasks than files leave some tasks idle.
#SBATCH --job-name=corvane
#SBATCH --array=0-15
#SBATCH --cpus-per-task=2
#SBATCH --mem=1G
#SBATCH --time=04:00:00
#SBATCH --output=corvane-%A_%a.log
set -euo pipefail
task=${CORVANE_TASK:-${SLURM_SUBMIT_DIR:-.}/tools/slurm/corvane-task.sh}
# As many files at once as the task has cores, unless the options say.
jobs=(-j "${SLURM_CPUS_PER_TASK:-1}")
for arg in "$@"; do
  case $arg in -j | -j* | --jobs | --jobs=*) jobs=() ;; esac
done
exec bash "$task" "$@" "${jobs[@]}"
