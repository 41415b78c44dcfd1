# Sourced by the window measurements: checks the build and the tools, makes a
# work folder removed at exit with every process listed in `pids`, starts a
# private Xvfb (Mesa software OpenGL) and builds the frame probe.
# Expects `root` (the source tree) and `build` (the build folder) to be set;
# `packages` (program|all|bench, default all) chooses what is installed.
app="$build/kestrane"
sim="$build/kestrane-sim"
source "$root/scripts/deps.sh"
kestrane_install_deps "${packages:-all}" # sqlite3, Xvfb and xdotool are test-only packages
for tool in Xvfb xdotool sqlite3 cc bc; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$app" ] && [ -x "$sim" ] || { echo "build kestrane and kestrane-sim in $build first" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: the server picks a free display number and tells us which.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1300x900x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 display_number <"$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number" LIBGL_ALWAYS_SOFTWARE=1
cc -shared -fPIC -O2 -o "$work/frame_probe.so" "$root/bench/frame_probe.c" -ldl

ticks_per_second="$(getconf CLK_TCK)"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# A thread's run time (ns, finer than the tick) and how often it was switched out.
thread_ns() { awk '{ print $1 }' "/proc/$app_pid/task/$1/schedstat" 2>/dev/null || echo 0; }
thread_switches() { awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' "/proc/$app_pid/task/$1/status" 2>/dev/null || echo 0; }

# sample_phase: Kestrane ($app_pid) over $seconds. Sets phase_cpu (% of a core),
# phase_frames (per second) and phase_frame_ms (median CPU per frame); the
# phase's frame lines are left in $work/phase.log. For the window thread and,
# once connected, the link worker ($worker_tid): phase_window_cpu and
# phase_worker_cpu (% of a core), phase_window_wakes and phase_worker_wakes
# (context switches per second).
sample_phase() {
  local t0 l0 t1 m0 m1 w0 w1 ms0 ms1 ws0 ws1 worker="${worker_tid:-none}"
  m0="$(thread_ns "$app_pid")"; w0="$(thread_ns "$worker")"
  ms0="$(thread_switches "$app_pid")"; ws0="$(thread_switches "$worker")"
  t0="$(cpu_ticks "$app_pid")"; l0="$(wc -l <"$work/run/frames.log")"
  sleep "$seconds"
  t1="$(cpu_ticks "$app_pid")"
  m1="$(thread_ns "$app_pid")"; w1="$(thread_ns "$worker")"
  ms1="$(thread_switches "$app_pid")"; ws1="$(thread_switches "$worker")"
  phase_window_cpu="$(awk -v d="$((m1 - m0))" -v s="$seconds" 'BEGIN { printf "%.3f", d / 1e7 / s }')"
  phase_worker_cpu="$(awk -v d="$((w1 - w0))" -v s="$seconds" 'BEGIN { printf "%.3f", d / 1e7 / s }')"
  phase_window_wakes="$(awk -v d="$((ms1 - ms0))" -v s="$seconds" 'BEGIN { printf "%.1f", d / s }')"
  phase_worker_wakes="$(awk -v d="$((ws1 - ws0))" -v s="$seconds" 'BEGIN { printf "%.1f", d / s }')"
  tail -n "+$((l0 + 1))" "$work/run/frames.log" >"$work/phase.log"
  phase_cpu="$(awk -v t="$((t1 - t0))" -v hz="$ticks_per_second" -v s="$seconds" 'BEGIN { printf "%.2f", t / hz / s * 100 }')"
  phase_frames="$(awk -v s="$seconds" 'END { printf "%.1f", NR / s }' "$work/phase.log")"
  phase_frame_ms="$(awk '{ print $3 }' "$work/phase.log" | sort -g | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }')"
}

# start_kestrane [FLAG...]: Kestrane on the data folder $work/run with the frame
# probe (log $work/run/frames.log); sets app_pid and window, pointer parked still.
start_kestrane() {
  rm -f "$work/run/frames.log"
  (cd "$work/run" && KESTRANE_PROBE_LOG="$work/run/frames.log" LD_PRELOAD="$work/frame_probe.so" exec "$app" "$@") \
    >"$work/run/out.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  until [ -s "$work/run/frames.log" ]; do sleep 0.01; done
  window="$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1)"
  sleep 2
  xdotool mousemove --window "$window" 650 820
}
# " Connecter le Transceiver ", then the pointer back where it rests; sets
# worker_tid, the thread the connection started (the link worker).
connect_kestrane() {
  local before
  before="$(ls "/proc/$app_pid/task")"
  xdotool mousemove --window "$window" 1265 19 click 1
  sleep 1
  xdotool mousemove --window "$window" 650 820
  sleep 4
  worker_tid="$(comm -13 <(sort <<<"$before") <(ls "/proc/$app_pid/task" | sort) | head -n 1)"
}
stop_process() {
  kill -TERM "$1"
  wait "$1" || true
}
settings() { sqlite3 "$work/run/memories.db" "$1"; }
# use_sim_port SCOPE: the next start connects to the simulated radio, scope on (1) or off (0).
use_sim_port() {
  settings "UPDATE settings SET value = '$pty' WHERE key = 'port_name';
    UPDATE settings SET value = '$1' WHERE key = 'scope_enabled';
    UPDATE settings SET value = '$1' WHERE key = 'scope_show_window';"
}

# start_sim [OPTION...]: a simulated radio of its own (one at a time); sets sim_pid and pty.
sim_count=0
start_sim() {
  sim_count=$((sim_count + 1))
  local fifo="$work/sim$sim_count.in"
  mkfifo "$fifo"
  exec {sim_in}<>"$fifo" # held open: the radio runs until its input closes
  "$sim" "$@" <"$fifo" >"$work/sim$sim_count.out" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  until [ -s "$work/sim$sim_count.out" ]; do sleep 0.01; done
  read -r pty <"$work/sim$sim_count.out"
}
stop_sim() {
  echo quit >&"$sim_in"
  exec {sim_in}>&-
  wait "$sim_pid" || true
}
