# Sourced by the window measurements: checks the build and the tools, makes a
# work folder removed at exit with every process listed in `pids`, starts a
# private Xvfb (Mesa software OpenGL) and builds the frame probe.
# Expects `root` (the source tree) and `build` (the build folder) to be set.
app="$build/kestrane"
sim="$build/kestrane-sim"
source "$root/scripts/deps.sh"
kestrane_install_deps all # sqlite3, Xvfb and xdotool are test-only packages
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

# start_sim: starts the simulated radio (killed at exit) and sets `pty` to its port.
start_sim() {
  coproc SIM { exec "$sim"; }
  pids+=("$SIM_PID")
  exec {sim_out}<&"${SIM[0]}"
  read -r pty <&"$sim_out"
  cat <&"$sim_out" >/dev/null & # its later output must not fill the pipe
  pids+=($!)
}
