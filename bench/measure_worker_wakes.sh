#!/usr/bin/env bash
# The link worker's CPU second by second, against the simulated radio's: each
# line gives both threads' CPU (% of a core), their wake-ups a second and the
# CPU each wake-up cost, the worker's page faults (minor and major: pages the
# system took away and gave back) and the machine's idle share. The worker's wake-ups
# and system calls are fixed by the polling schedule, so a second in which its
# CPU jumps while its wake-ups stay the same is a dearer wake-up, not more work;
# when the radio's cost per wake-up rises with it, the machine is the cause.
# The summary gives the mean, the seconds above twice the median and the
# correlation of the two costs per wake-up.
# Usage: bench/measure_worker_wakes.sh BUILD [still|smeter, default still] [seconds, default 60]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
what="${2:-still}"
seconds="${3:-60}"
packages=bench
source "$root/bench/window_bench.sh"
sim_options=()
[ "$what" = still ] && sim_options=(--still)

mkdir -p "$work/run"
start_kestrane # creates the database
stop_process "$app_pid"
start_sim "${sim_options[@]}"
use_sim_port 0
start_kestrane
connect_kestrane

# One sample: time, worker run ns and switches, radio run ns and switches, idle
# ticks of the machine, worker minor and major faults.
switches() { awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' "$1/status"; }
sample() {
  local task="/proc/$app_pid/task/$worker_tid" wn sn
  read -r wn _ _ <"$task/schedstat"
  read -r sn _ _ <"/proc/$sim_pid/schedstat"
  echo "$(date +%s.%N) $wn $(switches "$task") $sn $(switches "/proc/$sim_pid") $(awk '/^cpu / { print $5 }' /proc/stat) $(awk '{ print $10, $12 }' "$task/stat")"
}

echo "$what, $seconds s, worker thread $worker_tid"
printf "%6s  %9s %7s %9s  %9s %7s %9s  %6s %6s  %6s\n" s "worker %" wakes/s "us/wake" "radio %" wakes/s "us/wake" minflt majflt "idle %"
previous="$(sample)"
: >"$work/seconds"
for second in $(seq 1 "$seconds"); do
  sleep 1
  current="$(sample)"
  awk -v a="$previous" -v b="$current" -v s="$second" -v hz="$ticks_per_second" 'BEGIN {
    split(a, x, " "); split(b, y, " "); dt = y[1] - x[1]
    ww = y[3] - x[3]; sw = y[5] - x[5]
    printf "%6d  %9.3f %7.1f %9.1f  %9.3f %7.1f %9.1f  %6d %6d  %6.0f\n", s,
      (y[2] - x[2]) / 1e7 / dt, ww / dt, ww ? (y[2] - x[2]) / 1e3 / ww : 0,
      (y[4] - x[4]) / 1e7 / dt, sw / dt, sw ? (y[4] - x[4]) / 1e3 / sw : 0,
      y[7] - x[7], y[8] - x[8], (y[6] - x[6]) / hz / dt * 100 }' | tee -a "$work/seconds"
  previous="$current"
done
stop_process "$app_pid"
stop_sim

sort -g -k2 "$work/seconds" | awk '{ v[NR] = $2 } END { print v[int((NR + 1) / 2)] }' >"$work/median"
awk -v median="$(cat "$work/median")" '{
    n++; cpu += $2; wakes += $3; x = $4; y = $7
    sx += x; sy += y; sxx += x * x; syy += y * y; sxy += x * y
    if ($2 > 2 * median) jumps++
  } END {
    d = sqrt((n * sxx - sx * sx) * (n * syy - sy * sy))
    printf "worker: mean %.3f %% (median %.3f), %.1f wakes/s, %.1f us/wake; radio %.1f us/wake; " \
      "seconds above twice the median: %d of %d; correlation of the costs per wake-up: %.2f\n",
      cpu / n, median, wakes / n, sx / n, sy / n, jumps + 0, n, d ? (n * sxy - sx * sy) / d : 0
  }' "$work/seconds"
