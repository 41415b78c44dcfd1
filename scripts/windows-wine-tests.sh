# Sourced by scripts/windows --test: runs the Windows test programs under Wine,
# on a virtual X server, in a Wine prefix of their own (made once, kept in the
# cache), with one wineserver for the whole run. The simulated radio (the Linux
# build's kestrane-sim) answers on a pseudo-terminal that Wine maps to a COM port.
# Needs: $root, $build, $cache, $jobs.

export WINEPREFIX="${KESTRANE_WINEPREFIX:-$(dirname "$cache")/wineprefix}" WINEDEBUG=-all
# No Mono or Gecko prompt while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
work="$(mktemp -d)"
xvfb_pid=""
sim_pid=""
wine_cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap wine_cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1300x900x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display_number <"$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number"

if [ ! -f "$WINEPREFIX/.kestrane-ready" ]; then
  rm -rf "$WINEPREFIX"
  timeout 300 wine wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  touch "$WINEPREFIX/.kestrane-ready"
fi

# The Linux build's simulated radio, fed commands through a FIFO, its first line the pty.
sim="${KESTRANE_LINUX_SIM:-$root/build/kestrane-sim}"
if [ ! -x "$sim" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" --target kestrane-sim
fi
# A port number no real machine is likely to use; Wine makes the device when wineserver restarts.
com=COM27
# start_sim: a fresh simulated radio (the tests may have closed the last one's end), on $com.
start_sim() {
  exec 7>&-
  [ -n "$sim_pid" ] && { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
  rm -f "$work/sim-control" "$work/sim.log" "$work/sim.out"
  mkfifo "$work/sim-control"
  "$sim" --log "$work/sim.log" <"$work/sim-control" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  exec 7>"$work/sim-control" # held open: the radio reads commands until the end
  pty=""
  for _ in $(seq 100); do
    pty="$(head -n1 "$work/sim.out" 2>/dev/null || true)"
    case "$pty" in /dev/*) break ;; esac
    sleep 0.1
  done
  case "$pty" in /dev/*) ;; *) echo "kestrane-sim did not start: $(cat "$work/sim.out")" >&2; exit 1 ;; esac
  wine reg add 'HKLM\Software\Wine\Ports' /v "$com" /t REG_SZ /d "$pty" /f >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  wineserver -p >/dev/null 2>&1
}
start_sim
# Wine's own background processes start now, away from ctest's output pipes
# (ctest would wait for them to close).
timeout 120 wine cmd /c exit >/dev/null 2>&1 || true

echo "== Windows tests under Wine"
status=0
KESTRANE_SIM_COM="$com" KESTRANE_SIM_LOG="$work/sim.log" KESTRANE_SIM_CONTROL="$work/sim-control" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 "$@" || status=1

start_sim
source "$root/scripts/windows-exe-checks.sh"
exit $status
