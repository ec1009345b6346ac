#!/usr/bin/env bash
# The Slurm recipe on a real scheduler, on this one machine (a CI step: it
# runs daemons as root). munged, slurmctld and slurmd are started here in
# the foreground, with a key, a generated one-node slurm.conf, ports, logs
# and state of their own in a temporary folder; `sbatch --array` of
# tools/slurm/corvane-array.sbatch runs over a generated library of short
# files in two folders, waited for with squeue; every output must be there
# and complete (a stereo file as long as its input). One output is deleted
# and the same command submitted again: only that one is processed, the
# others are skipped and left untouched. The daemons are stopped at the end,
# also after a failure. Prints the session as a user would see it.
#   slurm_cluster_test.sh CORVANE REPO
# Exit 77 (skipped) when Slurm or munge is not installed (scripts/deps.sh
# --slurm) or the test is not run as root.
set -euo pipefail
export CORVANE=$(realpath "$1")
repo=$(realpath "$2")
for tool in munged slurmctld slurmd sbatch squeue sinfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/deps.sh --slurm)"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "skipped: slurmd runs jobs as their users, so it needs root"; exit 77; }

work=$(mktemp -d)
chmod 711 "$work"
daemons=()
stop() {
  local status=$?
  if ((${#daemons[@]})); then
    scancel --full --quiet --user=root 2>/dev/null || true
    # A finished job's step daemons (slurmstepd) leave shortly after it,
    # each removing its socket from the spool folder: slurmd stays until
    # they are gone, so that nothing the test started outlives it.
    wait_for 30 no_steps || echo "step daemons still running: $(ls "$work/spool")"
    # In the reverse order of their start: slurmd, slurmctld, munged.
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do kill "${daemons[i]}" 2>/dev/null || true; done
    for pid in "${daemons[@]}"; do
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    done
  fi
  if ((status != 0)) && [ -d "$work" ]; then
    for log in "$work"/*.log "$work"/munge/log; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap stop EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# Waits up to $1 seconds for a command to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  return 1
}
no_steps() { ! compgen -G "$work/spool/$(hostname -s)_*" >/dev/null; }
free_port() {
  local port
  for port in $(shuf -i 20000-40000 -n 50); do
    (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  return 1
}

# munge: a key of our own and a socket of our own.
mkdir -m 711 "$work/munge"
dd if=/dev/urandom of="$work/munge/key" bs=1024 count=1 status=none
chmod 600 "$work/munge/key"
munged --foreground --force --socket="$work/munge/socket" --key-file="$work/munge/key" \
  --log-file="$work/munge/log" --pid-file="$work/munge/pid" --seed-file="$work/munge/seed" \
  >"$work/munged.log" 2>&1 &
daemons+=($!)
wait_for 10 test -S "$work/munge/socket" || fail "munged did not start"

# One node, this machine, with its cores and half its memory.
host=$(hostname -s)
cpus=$(nproc)
memory=$(awk '/^MemTotal/ {print int($2 / 1024 / 2)}' /proc/meminfo)
mkdir "$work/state" "$work/spool"
touch "$work/plugstack.conf"
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=corvane-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
PlugStackConfig=$work/plugstack.conf
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D -f "$SLURM_CONF" >"$work/slurmctld.log" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/slurmd.log" 2>&1 &
daemons+=($!)
node_idle() { [ "$(sinfo -h -N -o %T)" = idle ]; }
wait_for 30 node_idle || fail "the node did not come up: $(sinfo -N 2>&1)"

# The library: short stereo files in two folders, the same names in each.
source "$repo/tests/tools/library_inputs.sh"
make_inputs "$work/music" 6
sed -i "s|^$work/music/|music/|" "$work/music/list.txt"
mv "$work/music/list.txt" "$work/library.txt"
rm -rf "$work/music/demo"

# The session, as a user types it in the library's folder: each command is
# printed, then run as printed, with REPO naming the checkout.
export REPO=$repo
cpus_option=""
((cpus >= 2)) || cpus_option=" --cpus-per-task=1"
run() {
  echo "\$ $1"
  (cd "$work" && bash -c "$1")
}
submit() {
  local out
  echo "\$ sbatch --array=0-2$cpus_option \$REPO/tools/slurm/corvane-array.sbatch library.txt --preset karaoke"
  out=$(cd "$work" && sbatch --array=0-2$cpus_option "$REPO/tools/slurm/corvane-array.sbatch" library.txt --preset karaoke)
  echo "$out"
  jobid=${out##* }
  run squeue
  queued() { [ -z "$(squeue -h -j "$jobid" 2>/dev/null)" ]; }
  wait_for 300 queued || fail "job $jobid did not finish: $(squeue)"
  run squeue
  run "cat corvane-${jobid}_*.log"
}
check_outputs() {
  local input output frames_in frames_out
  while read -r input; do
    output=${input%.wav}.karaoke.wav
    [ -f "$work/$output" ] || fail "no output for $input"
    frames_in=$("$CORVANE" info "$work/$input" | sed -n 's/.*(\([0-9]*\) frames).*/\1/p')
    frames_out=$("$CORVANE" info "$work/$output" | sed -n 's/.*(\([0-9]*\) frames).*/\1/p')
    [ -n "$frames_in" ] && [ "$frames_in" = "$frames_out" ] ||
      fail "$output has $frames_out frames, its input $frames_in"
    "$CORVANE" info "$work/$output" | grep -q '2 channels' || fail "$output is not stereo"
  done <"$work/library.txt"
}

# What the jobs inherit (sbatch passes the environment on): the program and
# the task body, both from the checkout.
export CORVANE_TASK=$repo/tools/slurm/corvane-task.sh
case $CORVANE in
  "$repo"/*) echo "\$ export CORVANE=\$REPO/${CORVANE#"$repo"/} CORVANE_TASK=\$REPO/tools/slurm/corvane-task.sh" ;;
  *) echo "\$ export CORVANE=$CORVANE CORVANE_TASK=\$REPO/tools/slurm/corvane-task.sh" ;;
esac
run "sinfo"
run "cat library.txt"
submit
check_outputs
first=$jobid
[ "$(cat "$work/corvane-${first}"_*.log | grep -c ' -> .*karaoke.wav: [0-9]')" -eq 6 ] ||
  fail "the first run did not process each of the six files once"

# One output lost: submitted again, only it is processed.
lost="music/b/track 1.karaoke.wav"
touch -d '2000-01-01' "$work"/music/*/*.karaoke.wav
run "rm '$lost'"
submit
check_outputs
again=$(cat "$work/corvane-${jobid}"_*.log)
[ "$(grep -c ' -> .*karaoke.wav: [0-9]' <<<"$again")" -eq 1 ] && grep -q "$lost: [0-9]" <<<"$again" ||
  fail "the second run did not process exactly the lost output"
[ "$(grep -c 'skipped, the output is already complete' <<<"$again")" -eq 5 ] || fail "the others were not skipped"
[ "$(find "$work/music" -name '*.karaoke.wav' ! -newermt '2000-01-02' | wc -l)" -eq 5 ] ||
  fail "a complete output was written again"
echo "real Slurm: every output present and complete; submitted again, only the lost one was processed"
