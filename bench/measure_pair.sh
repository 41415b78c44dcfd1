#!/usr/bin/env bash
# Two builds of Kestrane against each other, for a change measured before and
# after: the same private Xvfb (Mesa software OpenGL), a fresh simulated radio
# per run, pointer still, A and B alternating (who goes first alternates too).
# Per run: CPU of the process (% of one core), frames per second and CPU per
# frame (median, from the preloaded probe bench/frame_probe.c), the link worker
# thread's CPU and how often it and the window thread woke (context switches
# per second); then min / median / max of each. On a shared machine CPU per
# frame is the steadier figure.
# What runs: "scope" (streaming into its shown window), "smeter" (scope off, the
# S-meter moving) or "still" (scope off, the radio held still).
# Usage: bench/measure_pair.sh BUILD_A BUILD_B [scope|smeter|still, default scope] [seconds, default 15] [rounds, default 4]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_a="$(cd "$1" && pwd)"
build_b="$(cd "$2" && pwd)"
what="${3:-scope}"
seconds="${4:-15}"
rounds="${5:-4}"
build="$build_a"
packages=bench
source "$root/bench/window_bench.sh"
[ -x "$build_b/kestrane" ] || { echo "no kestrane in $build_b" >&2; exit 1; }
scope=1
sim_options=()
[ "$what" = scope ] || scope=0
[ "$what" = still ] && sim_options=(--still)

mkdir -p "$work/run"
: >"$work/results"
start_kestrane # creates the database
stop_process "$app_pid"

# run LABEL BUILD
run() {
  app="$2/kestrane"
  start_sim "${sim_options[@]}"
  use_sim_port "$scope"
  start_kestrane
  connect_kestrane
  sample_phase
  echo "$1 $phase_cpu $phase_frames $phase_frame_ms $phase_worker_cpu $phase_worker_wakes $phase_window_wakes" \
    >>"$work/results"
  printf "  %s  CPU %6s %%  frames %5s/s  frame CPU %6s ms  worker %6s %% %5s wakes/s  window %5s wakes/s  load %s\n" \
    "$1" "$phase_cpu" "$phase_frames" "$phase_frame_ms" "$phase_worker_cpu" "$phase_worker_wakes" \
    "$phase_window_wakes" "$(cut -d' ' -f1 /proc/loadavg)"
  stop_process "$app_pid"
  stop_sim
}

echo "A = $build_a, B = $build_b, $what, $seconds s per run"
for round in $(seq 1 "$rounds"); do
  echo "== round $round"
  if [ $((round % 2)) -eq 1 ]; then run A "$build_a"; run B "$build_b"; else run B "$build_b"; run A "$build_a"; fi
done
summary() {
  awk -v p="$1" -v f="$2" '$1 == p { print $f }' "$work/results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR]; else printf "-" }'
}
echo "== min / median / max"
for side in A B; do
  printf "%s  CPU %% %-22s frame CPU ms %-22s worker %% %-22s worker wakes/s %-18s window wakes/s %s\n" "$side" \
    "$(summary "$side" 2)" "$(summary "$side" 4)" "$(summary "$side" 5)" "$(summary "$side" 6)" "$(summary "$side" 7)"
done
