#!/usr/bin/env bash
# Measures the real window in a private Xvfb with Mesa software OpenGL:
#   - time from start to the first frame,
#   - CPU of an idle window (disconnected, pointer still),
#   - frame time and CPU while the pointer rests on the VFO card (a frame every 150 ms),
#   - frame rate, frame time and CPU under a continuous stream of pointer motion,
#   - CPU while connected to the simulated radio, pointer still,
#   - frame rate and CPU while the radio streams its scope (about 15 sweeps a
#     second), with the scope window shown and with it hidden.
#   - CPU and CI-V traffic while three programs poll the shared CAT port once a second.
# Frames are counted by a preloaded probe (bench/frame_probe.c) around GLFW's calls;
# CPU is read from /proc (user + system, all threads, % of one core).
# Usage: bench/measure_window.sh [build folder, default build] [seconds per phase, default 30]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-30}"
source "$root/bench/window_bench.sh"
frames_logged() { wc -l < "$1"; }

# measure PID LOG SECONDS LABEL: CPU and frames of the process over the period.
measure() {
  local pid="$1" log="$2" period="$3" label="$4"
  local t0 l0 t1
  t0="$(cpu_ticks "$pid")"; l0="$(frames_logged "$log")"
  sleep "$period"
  t1="$(cpu_ticks "$pid")"
  tail -n "+$((l0 + 1))" "$log" | awk -v label="$label" -v ticks="$((t1 - t0))" -v hz="$ticks_per_second" -v s="$period" '
    $2 >= 0 { n++; sum += $2; if ($2 > max) max = $2 }
    END {
      printf "%-34s CPU %6.2f %%   frames %5d (%5.1f/s)", label, ticks / hz / s * 100, n, n / s
      if (n) printf "   frame %6.2f ms mean, %6.2f ms max", sum / n, max
      printf "\n"
    }'
}

# start FOLDER: starts Kestrane there, waits for its first frame, prints the time to it.
start() {
  local folder="$1"
  mkdir -p "$folder"
  rm -f "$folder/frames.log"
  local began
  began="$(date +%s.%N)"
  (cd "$folder" && KESTRANE_PROBE_LOG="$folder/frames.log" LD_PRELOAD="$work/frame_probe.so" exec "$app") \
    >"$folder/out.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  until [ -s "$folder/frames.log" ]; do sleep 0.01; done
  local first
  first="$(date +%s.%N)"
  printf "%-34s %6.0f ms (%s ms after the program was loaded)\n" "start to first frame" \
    "$(echo "($first - $began) * 1000" | bc)" "$(awk 'NR == 1 { printf "%.0f", $1 * 1000 }' "$folder/frames.log")"
  window="$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1)"
}

stop() {
  kill -TERM "$app_pid"
  local status=0
  wait "$app_pid" || status=$?
  echo "exit status after SIGTERM: $status"
}

echo "== Disconnected"
start "$work/run"
sleep 2
# Pointer still, over the empty part of the main panel.
xdotool mousemove --window "$window" 650 820
sleep 2
measure "$app_pid" "$work/run/frames.log" "$seconds" "idle, pointer still"

xdotool mousemove --window "$window" 160 160   # the frequency digits
sleep 1
measure "$app_pid" "$work/run/frames.log" "$((seconds / 2))" "pointer resting on the VFO card"

# Continuous pointer motion over the panel (xdotool's own CPU is not counted).
(
  end=$((SECONDS + seconds / 3))
  while [ $SECONDS -lt $end ]; do
    xdotool mousemove --window "$window" 500 700 mousemove --window "$window" 800 750
  done
) &
mover=$!
sleep 1
measure "$app_pid" "$work/run/frames.log" "$((seconds / 3 - 2))" "pointer moving"
wait "$mover" || true
stop

echo "== Connected to the simulated radio"
coproc SIM { exec "$sim" --log "$work/sim.log"; }
pids+=("$SIM_PID")
exec {sim_out}<&"${SIM[0]}"
read -r pty <&"$sim_out"
cat <&"$sim_out" >/dev/null &   # its later output must not fill the pipe
pids+=($!)
echo "simulated radio on $pty"
sqlite3 "$work/run/memories.db" "UPDATE settings SET value = '$pty' WHERE key = 'port_name';"
# The shared CAT port on, on a port of its own.
cat_port=$((20000 + RANDOM % 20000))
sqlite3 "$work/run/memories.db" "UPDATE settings SET value = '1' WHERE key = 'cat_server_enabled';
  UPDATE settings SET value = '$cat_port' WHERE key = 'cat_server_port';"
# start_connected: starts Kestrane, connects from the top bar, rests the pointer.
start_connected() {
  start "$work/run"
  sleep 2
  # " Connecter le Transceiver ", the rightmost button of the top bar.
  xdotool mousemove --window "$window" 1265 19 click 1
  sleep 1
  xdotool mousemove --window "$window" 650 820
  sleep 5
}
start_connected
[ -s "$work/sim.log" ] || { echo "the radio received nothing: not connected" >&2; exit 1; }
civ_before="$(wc -l < "$work/sim.log")"
measure "$app_pid" "$work/run/frames.log" "$seconds" "connected, pointer still"
civ_idle=$(( $(wc -l < "$work/sim.log") - civ_before ))
echo "frames received by the radio: $(wc -l < "$work/sim.log") ($civ_idle during the measure)"

# Three programs polling as a digital-mode program does, once a second.
for n in 1 2 3; do
  (
    exec 3<>"/dev/tcp/127.0.0.1/$cat_port"
    cat <&3 >/dev/null &
    while true; do printf 'v\ns VFOA\nf VFOA\nf VFOB\nm VFOA\nt VFOA\n' >&3; sleep 1; done
  ) &
  pids+=($!)
done
sleep 2
civ_before="$(wc -l < "$work/sim.log")"
measure "$app_pid" "$work/run/frames.log" "$seconds" "connected, 3 CAT clients polling 1/s"
civ_polled=$(( $(wc -l < "$work/sim.log") - civ_before ))
echo "CI-V frames to the radio in ${seconds} s: $civ_idle without CAT clients, $civ_polled with 3 polling"
stop

echo "== Connected, the radio streaming its scope"
for shown in 1 0; do
  sqlite3 "$work/run/memories.db" "UPDATE settings SET value = '1' WHERE key = 'scope_enabled';
    UPDATE settings SET value = '$shown' WHERE key = 'scope_show_window';"
  start_connected
  label="scope window hidden, streaming"
  [ "$shown" = 1 ] && label="scope window shown, streaming"
  measure "$app_pid" "$work/run/frames.log" "$seconds" "$label"
  stop
done
