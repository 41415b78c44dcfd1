#!/usr/bin/env bash
# Kestrane's CPU with the scope streaming and its window shown, the names on the
# spectrum on and off, alternating in one run on the simulated radio, one
# private Xvfb (Mesa software OpenGL), the real EiBi schedule loaded and the
# radio tuned where many stations are on the air. Per run: CPU of the process
# (% of one core, from /proc, after it settled), the load average, frames per
# second and CPU per frame (median, from the preloaded probe bench/frame_probe.c).
# Usage: bench/measure_scope_names.sh [build folder, default build] [seconds per run, default 20] [rounds, default 3] [frequency Hz, default 9650000]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-20}"
rounds="${3:-3}"
frequency="${4:-9650000}"
packages=bench
source "$root/bench/window_bench.sh"
load() { cut -d' ' -f1 /proc/loadavg; }

# run NAMES: connected to a fresh radio, streaming, the names shown (1) or not (0).
run() {
  local names="$1"
  start_sim
  settings "UPDATE settings SET value = '$pty' WHERE key = 'port_name';
    UPDATE settings SET value = '1' WHERE key IN ('scope_enabled', 'scope_show_window');
    UPDATE settings SET value = '$frequency' WHERE key IN ('frequency', 'frequency_a');
    UPDATE settings SET value = '$names' WHERE key IN ('scope_station_names', 'scope_memory_names');"
  start_kestrane
  connect_kestrane
  sample_phase
  echo "names $names $phase_cpu $phase_frames $phase_frame_ms $(load)" >>"$work/results"
  printf "  names %s  CPU %6s %%  frames %5s/s  frame CPU %6s ms  load %5s\n" "$names" "$phase_cpu" \
    "$phase_frames" "$phase_frame_ms" "$(load)"
  stop_process "$app_pid"
  stop_sim
}

mkdir -p "$work/run"
: >"$work/results"
# A first start creates the database and its settings.
start_kestrane
stop_process "$app_pid"
# The schedule as a download leaves it (frequency in Hz, the five texts).
iconv -f ISO-8859-1 -t UTF-8 "$root/tests/data/eibi/sked-a25.csv" | tr -d '\r' |
  awk -F';' 'NR > 1 && NF >= 7 { gsub(/\x27/, "\x27\x27"); printf "INSERT INTO eibi (frequency, station, time, language, target) VALUES (%d, \x27%s\x27, \x27%s\x27, \x27%s\x27, \x27%s\x27);\n", $1 * 1000, $5, $2, $6, $7 }' |
  { echo "BEGIN;"; cat; echo "COMMIT;"; } | sqlite3 "$work/run/memories.db"
echo "$(settings 'SELECT COUNT(*) FROM eibi') stations loaded; tuned to $frequency Hz; $seconds s per run"
for round in $(seq 1 "$rounds"); do
  echo "== round $round (load $(load))"
  if [ $((round % 2)) -eq 1 ]; then run 1; run 0; else run 0; run 1; fi
done
for names in 1 0; do
  awk -v n="$names" '$2 == n { print $3 }' "$work/results" | sort -g |
    awk -v n="$names" '{ v[NR] = $1 } END { printf "names %s: CPU min %s / median %s / max %s %% of one core\n", n, v[1], v[int((NR + 1) / 2)], v[NR] }'
done
