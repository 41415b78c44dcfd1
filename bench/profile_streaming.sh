#!/usr/bin/env bash
# Where a streaming frame goes: Kestrane connected to the simulated radio, the
# scope streaming into its shown window, pointer still, in a private Xvfb (Mesa
# software OpenGL); perf samples the window thread alone (CPU clock, DWARF call
# graphs) and prints the functions that cost most, by self time and with callees.
# Usage: bench/profile_streaming.sh [build folder, default build] [seconds, default 15] [perf.data to keep]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-15}"
keep="${3:-}"
packages=bench
source "$root/bench/window_bench.sh"
command -v perf >/dev/null || { echo "missing: perf (linux-perf)" >&2; exit 1; }

start_sim

mkdir -p "$work/run"
start_kestrane
stop_process "$app_pid"
settings "UPDATE settings SET value = '$pty' WHERE key = 'port_name';
  UPDATE settings SET value = '1' WHERE key = 'scope_enabled';
  UPDATE settings SET value = '1' WHERE key = 'scope_show_window';"
start_kestrane
connect_kestrane
l0="$(wc -l <"$work/run/frames.log")"
# The window thread is the main one: its id is the process id.
perf record -q -e cpu-clock -F 1000 --call-graph dwarf,16384 -t "$app_pid" -o "$work/perf.data" -- sleep "$seconds" 2>/dev/null
tail -n "+$((l0 + 1))" "$work/run/frames.log" | awk -v s="$seconds" '
  { n++; cpu += $3 } END { printf "frames %.1f/s, CPU per frame %.3f ms (mean, whole process)\n", n / s, n ? cpu / n : 0 }'
stop_process "$app_pid"
[ -n "$keep" ] && cp "$work/perf.data" "$keep"
echo "== self time"
perf report -i "$work/perf.data" --no-children --sort dso,symbol --stdio -g none --percent-limit 1 2>/dev/null |
  grep -v "^#" | grep -v "^$" | sed "s/  */ /g; s/ - - *$//" | head -n 40
echo "== with callees (Kestrane and ImGui)"
perf report -i "$work/perf.data" --children --sort symbol --stdio -g none --percent-limit 2 2>/dev/null |
  grep -v '^#' | grep -v '^$' | sed 's/  */ /g; s/ - - *$//' | grep -E 'kestrane|ImGui|Im[A-Z]|gl' | head -n 40
