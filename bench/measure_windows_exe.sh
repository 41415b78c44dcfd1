#!/usr/bin/env bash
# Kestrane.exe under Wine beside the Linux build, on one private Xvfb with Mesa's
# software OpenGL:
#   - start to first frame: from the start of the program (Wine already running)
#     until its window's top bar shows drawn content, polled on the screen the same
#     way for both (the Linux build's frame probe gives its own figure too);
#   - CPU while connected to the simulated radio, scope off, the S-meter moving:
#     the program's process, and for Wine every process of its prefix (wineserver,
#     services) besides; the Linux build also with whole frames (--full-redraw),
#     as Kestrane.exe draws them.
# "-new": the first start, which makes the data folder.
# Usage: bench/measure_windows_exe.sh [Linux build, default build] [Windows build,
# default build-windows] [seconds, default 20]. The Wine prefix is
# $KESTRANE_WINEPREFIX, else the one the Windows tests keep in the cache.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
windows_build="$(cd "${2:-$root/build-windows}" && pwd)"
seconds="${3:-20}"
packages=bench
source "$root/bench/window_bench.sh"
export WINEPREFIX="${KESTRANE_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/wineprefix}" WINEDEBUG=-all
[ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix in $WINEPREFIX: run scripts/windows --test first" >&2; exit 1; }
for tool in wine import; do command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }; done

# drawn: the window's top bar holds more than one colour (a window not yet drawn is all one).
drawn() {
  local spread
  spread="$(import -window "$window" -crop 1300x40+0+0 -format '%[fx:standard_deviation]' info: 2>/dev/null ||
    echo 0)"
  awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'
}
# launch LABEL COMMAND...: starts the program, prints the time to its first frame; sets program_pid.
launch() {
  local label="$1" began
  shift
  began="$(date +%s.%N)"
  "$@" >"$work/out-$label.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  window=""
  until [ -n "$window" ]; do
    window="$(xdotool search --onlyvisible --name '^Kestrane' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] || sleep 0.05
  done
  until drawn; do sleep 0.05; done
  printf "%-12s start to first frame %6.0f ms\n" "$label" "$(echo "($(date +%s.%N) - $began) * 1000" | bc)"
}
# The process a launcher started (timeout, then wine exec'ing the program).
leaf() {
  local pid="$1" child
  while child="$(pgrep -P "$pid" | head -n 1)" && [ -n "$child" ]; do pid="$child"; done
  echo "$pid"
}
# Every process of our Wine prefix.
prefix_pids() {
  for environ in /proc/[0-9]*/environ; do
    { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && basename "$(dirname "$environ")"
  done
  return 0
}
ticks_of() { local sum=0 pid; for pid in "$@"; do sum=$((sum + $(cpu_ticks "$pid" 2>/dev/null || echo 0))); done; echo "$sum"; }
# cpu LABEL PID [OTHER PIDS...]: % of one core over $seconds for the program, then with the others.
cpu() {
  local label="$1" pid="$2"
  shift 2
  local p0 a0 p1 a1
  p0="$(ticks_of "$pid")"; a0="$(ticks_of "$pid" "$@")"
  sleep "$seconds"
  p1="$(ticks_of "$pid")"; a1="$(ticks_of "$pid" "$@")"
  awk -v p=$((p1 - p0)) -v a=$((a1 - a0)) -v hz="$ticks_per_second" -v s="$seconds" -v label="$label" \
    'BEGIN { printf "%-12s connected, scope off: CPU %5.1f %% of a core (%5.1f %% with the rest of Wine)\n",
             label, p / hz / s * 100, a / hz / s * 100 }'
}
connect() {
  xdotool mousemove --window "$window" 1215 20 click 1
  sleep 1
  xdotool mousemove --window "$window" 650 820
  sleep 5
  [ -s "$work/sim.log" ] || { echo "the radio received nothing: not connected" >&2; exit 1; }
}

coproc SIM { exec "$sim" --log "$work/sim.log"; }
pids+=("$SIM_PID")
exec {sim_out}<&"${SIM[0]}"
read -r pty <&"$sim_out"
cat <&"$sim_out" >/dev/null &
pids+=($!)

echo "== Linux, $app"
mkdir -p "$work/run"
rm -f "$work/run/frames.log"
launch linux-new env -C "$work/run" KESTRANE_PROBE_LOG="$work/run/frames.log" LD_PRELOAD="$work/frame_probe.so" "$app"
echo "           (the frame probe: first frame $(awk 'NR == 1 { printf "%.0f", $1 * 1000 }' "$work/run/frames.log") ms after the program was loaded)"
stop_process "$program_pid"
settings "UPDATE settings SET value = '$pty' WHERE key = 'port_name';"
launch linux env -C "$work/run" "$app"
connect
cpu linux "$program_pid"
stop_process "$program_pid"
# Whole frames, as Kestrane.exe draws them: what the redraw policy saves, apart from Wine.
launch linux-full env -C "$work/run" "$app" --full-redraw
connect
cpu linux-full "$program_pid"
stop_process "$program_pid"

echo "== Wine, $windows_build/Kestrane.exe ($(stat -c %s "$windows_build/Kestrane.exe") bytes)"
wine reg add 'HKLM\Software\Wine\Ports' /v COM27 /t REG_SZ /d "$pty" /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true
wineserver -w
timeout 120 wine cmd /c exit >/dev/null 2>&1 || true # Wine's own services up first
mkdir -p "$work/win"
data="$(winepath -w "$work/win")"
launch wine-new env -C "$windows_build" timeout 300 wine Kestrane.exe --data-dir "$data"
timeout 30 wine taskkill /im Kestrane.exe >/dev/null 2>&1 || true
wait "$program_pid" || true
sqlite3 "$work/win/memories.db" "UPDATE settings SET value = 'COM27' WHERE key = 'port_name';"
launch wine env -C "$windows_build" timeout 300 wine Kestrane.exe --data-dir "$data"
connect
exe="$(leaf "$program_pid")"
mapfile -t others < <(prefix_pids | grep -vx "$exe")
cpu wine "$exe" "${others[@]}"
timeout 30 wine taskkill /im Kestrane.exe >/dev/null 2>&1 || true
wait "$program_pid" || true
wineserver -k >/dev/null 2>&1 || true
