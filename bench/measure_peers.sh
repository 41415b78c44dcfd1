#!/usr/bin/env bash
# Kestrane against other IC-7300 controllers, side by side in one run on the
# simulated radio (its S-meter moving), one private Xvfb (1300 x 900, Mesa
# software OpenGL), pointer still, programs alternating round after round:
#   - "S-meter, scope off":   Kestrane (scope off) against flrig;
#   - "scope streaming":      Kestrane (scope streaming, its window shown) against
#                             wfview (scope streaming, waterfall shown).
# Each program gets a fresh simulated radio, so each starts from the same state.
# Kestrane alone too: idle and not connected (first), and each round connected
# to a radio whose readings hold still (the simulator's --still, scope off).
# Per run: CPU of the process (% of
# one core, from /proc, after it settled), the load average when it was read (the
# machine may be shared); for Kestrane also the
# link worker thread's CPU, frames per second and CPU per frame (median, from the
# preloaded probe bench/frame_probe.c). Then min / median / max per program.
# The peers are Debian's packages, only run, configured through their own files.
# Usage: bench/measure_peers.sh [build folder, default build] [seconds per run, default 20] [rounds, default 3]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-20}"
rounds="${3:-3}"
packages=bench
source "$root/bench/window_bench.sh"
for tool in flrig wfview; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
settle=8 # a peer's start and connection, before its CPU is counted

task_ticks() { awk '{ print $14 + $15 }' "/proc/$1/task/$2/stat" 2>/dev/null || echo 0; }
tasks_of() { ls "/proc/$1/task"; }
load() { cut -d' ' -f1 /proc/loadavg; }

# record PROGRAM PAIRING CPU [WORKER FPS FRAME_MS]: one line of results.
record() {
  echo "$*" >>"$work/results"
  printf "  %-9s %-20s CPU %6s %%  load %5s" "$1" "$2" "$3" "$4"
  [ $# -gt 4 ] && printf "  worker %5s %%  frames %5s/s  frame CPU %6s ms" "$5" "$6" "$7"
  printf "\n"
}
percent() { awk -v t="$1" -v hz="$ticks_per_second" -v s="$seconds" 'BEGIN { printf "%.2f", t / hz / s * 100 }'; }

# kestrane PAIRING SCOPE [SIM OPTION...]: Kestrane connected to a fresh radio, the scope on or off.
kestrane() {
  local pairing="$1" scope="$2"
  shift 2
  start_sim "$@"
  use_sim_port "$scope"
  start_kestrane
  local before after worker=""
  before="$(tasks_of "$app_pid")"
  connect_kestrane
  after="$(tasks_of "$app_pid")"
  # The link worker is the thread the connection started.
  worker="$(comm -13 <(sort <<<"$before") <(sort <<<"$after") | head -n 1)"
  local t0 w0 l0 t1 w1
  t0="$(cpu_ticks "$app_pid")"; w0="$(task_ticks "$app_pid" "$worker")"; l0="$(wc -l <"$work/run/frames.log")"
  sleep "$seconds"
  t1="$(cpu_ticks "$app_pid")"; w1="$(task_ticks "$app_pid" "$worker")"
  tail -n "+$((l0 + 1))" "$work/run/frames.log" >"$work/phase.log"
  local frames frame_ms
  frames="$(awk -v s="$seconds" 'END { printf "%.1f", NR / s }' "$work/phase.log")"
  frame_ms="$(awk '{ print $3 }' "$work/phase.log" | sort -g | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }')"
  record kestrane "$pairing" "$(percent $((t1 - t0)))" "$(load)" "$(percent $((w1 - w0)))" "$frames" "$frame_ms"
  stop_process "$app_pid"
  stop_sim
}

# peer NAME PAIRING COMMAND...: a peer started on a fresh radio under its own home folder.
peer() {
  local name="$1" pairing="$2"
  shift 2
  "$@" >"$work/$name.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep "$settle"
  local t0 t1
  t0="$(cpu_ticks "$pid")"
  sleep "$seconds"
  t1="$(cpu_ticks "$pid")"
  record "$name" "$pairing" "$(percent $((t1 - t0)))" "$(load)"
  stop_process "$pid"
  stop_sim
}

flrig_run() {
  start_sim
  local home="$work/flrig-home" version
  mkdir -p "$home/.flrig"
  version="$(flrig --version 2>&1 | sed -n 's/.*Version: *//p' | head -n 1)"
  local head='; FLTK preferences file format 1.0\n; vendor: w1hkj.com\n; application: %s\n\n[.]\n\n'
  # shellcheck disable=SC2059
  { printf "$head" flrig; echo "xcvr_name:IC-7300"; } >"$home/.flrig/flrig.prefs"
  # Baud rate 9 is 115200 in flrig's list.
  # shellcheck disable=SC2059
  { printf "$head" IC-7300; printf 'version:%s\nxcvr_serial_port:%s\ncomm_baudrate:9\n' "$version" "$pty"; } \
    >"$home/.flrig/IC-7300.prefs"
  peer flrig "S-meter, scope off" env HOME="$home" flrig
}

wfview_run() {
  start_sim
  local home="$work/wfview-home"
  mkdir -p "$home/.config/wfview"
  mkdir -p -m 700 "$home/runtime"
  # A serial (not network) radio, 115200 baud, CI-V address 0x94; it turns the scope on itself.
  printf '[Interface]\nConfirmExit=false\nConfirmPowerOff=false\n\n[LAN]\nEnableLAN=false\n\n' \
    >"$home/.config/wfview/wfview.conf"
  printf '[Radio]\nSerialPortRadio=%s\nSerialPortBaud=115200\nRigCIVuInt=148\n' "$pty" >>"$home/.config/wfview/wfview.conf"
  peer wfview "scope streaming" env HOME="$home" XDG_RUNTIME_DIR="$home/runtime" wfview
}

mkdir -p "$work/run"
: >"$work/results"
# A first start creates the database; idle, not connected, it should cost nothing.
start_kestrane
t0="$(cpu_ticks "$app_pid")"
sleep "$seconds"
record kestrane "idle, not connected" "$(percent $(($(cpu_ticks "$app_pid") - t0)))" "$(load)"
stop_process "$app_pid"

echo "flrig $(dpkg-query -W -f '${Version}' flrig), wfview $(dpkg-query -W -f '${Version}' wfview), $seconds s per run"
for round in $(seq 1 "$rounds"); do
  echo "== round $round (load $(load))"
  kestrane "radio unchanged" 0 --still
  # Who goes first alternates too.
  if [ $((round % 2)) -eq 1 ]; then
    kestrane "S-meter, scope off" 0; flrig_run
    wfview_run; kestrane "scope streaming" 1
  else
    flrig_run; kestrane "S-meter, scope off" 0
    kestrane "scope streaming" 1; wfview_run
  fi
done

echo "== min / median / max (% of one core)"
summary() {
  awk -v p="$1" -v g="$2" -v f="$3" '$1 == p && $2 == g { print $f }' <(sed 's/S-meter, scope off/smeter/; s/scope streaming/scope/; s/radio unchanged/still/' "$work/results") |
    sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR]; else printf "-" }'
}
for pairing in still smeter scope; do
  peer_name=flrig
  [ "$pairing" = scope ] && peer_name=wfview
  [ "$pairing" = still ] && peer_name=-
  printf "%-7s kestrane %-22s worker %-20s frame CPU ms %-20s | %-6s %s\n" "$pairing" "$(summary kestrane "$pairing" 3)" \
    "$(summary kestrane "$pairing" 5)" "$(summary kestrane "$pairing" 7)" "$peer_name" "$(summary "$peer_name" "$pairing" 3)"
done
