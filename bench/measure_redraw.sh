#!/usr/bin/env bash
# Whole-window frames against frames drawn only where they changed, side by side
# in one run: the same Xvfb (Mesa software OpenGL), the same simulated radio (its
# S-meter moving), pointer still, the two paths alternating round after round.
# Phases: idle (not connected), connected with the S-meter live, connected with
# the scope streaming about 15 sweeps a second into its shown window.
# Per phase: CPU of the process (% of one core, from /proc), frames per second,
# CPU per frame (median, from the preloaded probe bench/frame_probe.c) and the
# pixels shown per frame (median and 95th percentile; 1300 x 900 = 1 170 000).
# Usage: bench/measure_redraw.sh [build folder, default build] [seconds per phase, default 30] [rounds, default 2]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-30}"
rounds="${3:-2}"
source "$root/bench/window_bench.sh"

start_sim

# measure LOG SECONDS LABEL
measure() {
  local log="$1" period="$2" label="$3" t0 l0 t1
  t0="$(cpu_ticks "$app_pid")"; l0="$(wc -l < "$log")"
  sleep "$period"
  t1="$(cpu_ticks "$app_pid")"
  local cpu frames
  cpu="$(awk -v t="$((t1 - t0))" -v hz="$ticks_per_second" -v s="$period" 'BEGIN { printf "%.2f", t / hz / s * 100 }')"
  tail -n "+$((l0 + 1))" "$log" > "$work/phase.log"
  frames="$(wc -l < "$work/phase.log")"
  local cpu_median area_median area_p95
  cpu_median="$(awk '{ print $3 }' "$work/phase.log" | sort -g | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }')"
  read -r area_median area_p95 < <(awk '{ print $4 }' "$work/phase.log" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)], v[int(NR * 0.95 + 0.999)]; else print "- -" }')
  printf "%-8s %-22s CPU %6s %%  frames %5.1f/s  frame CPU %7s ms  pixels shown/frame median %8s  p95 %8s\n" \
    "$path" "$label" "$cpu" "$(awk -v n="$frames" -v s="$period" 'BEGIN { printf "%.1f", n / s }')" \
    "$cpu_median" "$area_median" "$area_p95"
}

# start: Kestrane drawing whole frames or damaged boxes, as $path says.
start() {
  local flag=()
  [ "$path" = whole ] && flag=(--full-redraw)
  start_kestrane "${flag[@]}"
}
connect() { connect_kestrane; }
stop() { stop_process "$app_pid"; }

mkdir -p "$work/run"
# A first start creates the database.
path=damaged; start; stop
settings "UPDATE settings SET value = '$pty' WHERE key = 'port_name';"

for round in $(seq 1 "$rounds"); do
  echo "== round $round"
  for path in whole damaged; do
    settings "UPDATE settings SET value = '0' WHERE key = 'scope_enabled';
      UPDATE settings SET value = '0' WHERE key = 'scope_show_window';"
    start
    measure "$work/run/frames.log" "$((seconds / 2))" "idle"
    connect
    measure "$work/run/frames.log" "$seconds" "S-meter live"
    stop
    settings "UPDATE settings SET value = '1' WHERE key = 'scope_enabled';
      UPDATE settings SET value = '1' WHERE key = 'scope_show_window';"
    start
    connect
    measure "$work/run/frames.log" "$seconds" "scope streaming"
    stop
  done
done
