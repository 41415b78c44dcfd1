#!/usr/bin/env bash
# An evening of operation, shortened: the real window in a private Xvfb (Mesa
# software OpenGL), connected to the simulated radio streaming its scope into the
# shown scope window with the S-meter moving, and three programs polling the
# shared CAT port as a digital-mode program does (every second: v, s, f, m, t).
# Every minute it samples the window's process: resident memory, open
# descriptors, threads, CPU over the minute (% of one core), frames drawn, and
# the CAT replies received. A table at the end; flat after the first minutes is
# the pass.
# Usage: bench/soak.sh [minutes, default 60] [build folder, default build]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-60}"
build="$(cd "${2:-$root/build}" && pwd)"
source "$root/bench/window_bench.sh"

# start: starts Kestrane in the work folder and waits for its first frame.
start() {
  rm -f "$work/run/frames.log"
  (cd "$work/run" && KESTRANE_PROBE_LOG="$work/run/frames.log" LD_PRELOAD="$work/frame_probe.so" exec "$app") \
    >>"$work/run/out.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  local waited=0
  until [ -s "$work/run/frames.log" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -lt 300 ] || { echo "no first frame in 30 s" >&2; exit 1; }
  done
  window="$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1)"
}

mkdir -p "$work/run"
# A first start makes memories.db; its settings are then set as an operator would.
start
kill -TERM "$app_pid"
wait "$app_pid" || true

start_sim
cat_port=$((20000 + RANDOM % 20000))
sqlite3 "$work/run/memories.db" "UPDATE settings SET value = '$pty' WHERE key = 'port_name';
  UPDATE settings SET value = '1' WHERE key = 'cat_server_enabled';
  UPDATE settings SET value = '$cat_port' WHERE key = 'cat_server_port';
  UPDATE settings SET value = '1' WHERE key = 'scope_enabled';
  UPDATE settings SET value = '1' WHERE key = 'scope_show_window';"

start
sleep 2
# " Connecter le Transceiver ", the rightmost button of the top bar.
xdotool mousemove --window "$window" 1265 19 click 1
sleep 1
xdotool mousemove --window "$window" 650 820
sleep 3

# Three polling programs; each counts the reply lines it reads into its own file.
for n in 1 2 3; do
  (
    exec 3<>"/dev/tcp/127.0.0.1/$cat_port"
    printf '\\chk_vfo\n\\dump_state\n' >&3
    replies=0
    while true; do
      printf 'v\ns VFOA\nf VFOA\nm VFOA\nt VFOA\n' >&3
      # v 1 line, s 2, f 1, m 2, t 1: seven lines a round, 10 s for each as the client waits.
      for _ in 1 2 3 4 5 6 7; do
        IFS= read -r -t 10 _line <&3 || break
        replies=$((replies + 1))
      done
      # Renamed into place: the sampler never reads a half-written count.
      echo "$replies" >"$work/cat$n.count.new" && mv "$work/cat$n.count.new" "$work/cat$n.count"
      sleep 1
      # Drop what is unread before the next round, as the client flushes.
      while IFS= read -r -t 0.01 _line <&3; do :; done
    done
  ) &
  pids+=($!)
done

replies_now() { cat "$work"/cat[0-9].count 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
printf "%6s %10s %5s %8s %7s %8s %10s\n" minute "RSS (KiB)" fds threads "CPU %" frames "CAT lines"
t_prev="$(cpu_ticks "$app_pid")"
f_prev="$(wc -l < "$work/run/frames.log")"
r_prev="$(replies_now)"
for ((m = 1; m <= minutes; m++)); do
  sleep 60
  kill -0 "$app_pid" 2>/dev/null || { echo "the window's process has gone" >&2; exit 1; }
  t_now="$(cpu_ticks "$app_pid")"
  f_now="$(wc -l < "$work/run/frames.log")"
  r_now="$(replies_now)"
  rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status")"
  threads="$(awk '/^Threads:/ { print $2 }' "/proc/$app_pid/status")"
  fds="$(find "/proc/$app_pid/fd" -mindepth 1 -maxdepth 1 | wc -l)"
  printf "%6d %10d %5d %8d %7.1f %8d %10d\n" "$m" "$rss" "$fds" "$threads" \
    "$(echo "($t_now - $t_prev) * 100 / $ticks_per_second / 60" | bc -l)" \
    "$((f_now - f_prev))" "$((r_now - r_prev))"
  t_prev="$t_now"; f_prev="$f_now"; r_prev="$r_now"
done
grep -q . "$work/run/out.log" && { echo "-- the program's output:"; tail -n 20 "$work/run/out.log"; }
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
echo "exit status after SIGTERM: $status"
