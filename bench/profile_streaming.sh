#!/usr/bin/env bash
# Where a streaming frame goes: Kestrane connected to the simulated radio, the
# scope streaming into its shown window (or, with "smeter", the scope off and
# only the S-meter moving), pointer still, in a private Xvfb (Mesa software
# OpenGL); perf samples every thread (CPU clock, DWARF call graphs) and prints
# the share of each thread, then for the window thread the functions that cost
# most, by self time and with callees.
# Usage: bench/profile_streaming.sh [build folder, default build] [seconds, default 15] [perf.data to keep] [scope|smeter]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-15}"
keep="${3:-}"
scope=1
[ "${4:-scope}" = smeter ] && scope=0
packages=bench
source "$root/bench/window_bench.sh"
command -v perf >/dev/null || { echo "missing: perf (linux-perf)" >&2; exit 1; }

start_sim

mkdir -p "$work/run"
start_kestrane
stop_process "$app_pid"
use_sim_port "$scope"
start_kestrane
connect_kestrane
l0="$(wc -l <"$work/run/frames.log")"
perf record -q -e cpu-clock -F 1000 --call-graph dwarf,16384 -p "$app_pid" -o "$work/perf.data" -- sleep "$seconds" 2>/dev/null
tail -n "+$((l0 + 1))" "$work/run/frames.log" | awk -v s="$seconds" '
  { n++; cpu += $3 } END { printf "frames %.1f/s, CPU per frame %.3f ms (mean, whole process)\n", n / s, n ? cpu / n : 0 }'
stop_process "$app_pid"
[ -n "$keep" ] && cp "$work/perf.data" "$keep"
echo "== by thread (Mesa's rasteriser threads are llvmpipe-N)"
perf report -i "$work/perf.data" --sort comm --stdio -g none 2>/dev/null | grep -v "^#" | grep -v "^$" | sed "s/  */ /g" | head -n 8
# The window thread is the main one: its id is the process id.
echo "== window thread, self time (% of all samples)"
perf report -i "$work/perf.data" --tid "$app_pid" --no-children --sort dso,symbol --stdio -g none --percent-limit 1 2>/dev/null |
  grep -v "^#" | grep -v "^$" | sed "s/  */ /g; s/ - - *$//" | head -n 40
echo "== window thread, with callees (Kestrane and ImGui)"
perf report -i "$work/perf.data" --tid "$app_pid" --children --sort symbol --stdio -g none --percent-limit 2 2>/dev/null |
  grep -v '^#' | grep -v '^$' | sed 's/  */ /g; s/ - - *$//' | grep -E 'kestrane|ImGui|Im[A-Z]|gl' | head -n 40
