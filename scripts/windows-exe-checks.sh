# Sourced by scripts/windows-wine-tests.sh: the real Kestrane.exe under Wine on
# the virtual X server, reaching the simulated radio through $com. Each check
# says what failed; every wait is bounded. Needs $build, $work, $com, $WINEPREFIX
# and start_sim.
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Kestrane"
shots="$build/screenshots"
mkdir -p "$shots"
exe_pid=""
fail() { echo "Kestrane.exe: $*" >&2; status=1; }

source "$root/scripts/windows-window-wait.sh"
# start_exe [PROGRAM ARGUMENTS...]: starts Kestrane.exe (or a program that starts
# it) from Kestrane.exe's own folder and waits for its window.
start_exe() {
  [ $# -gt 0 ] || set -- Kestrane.exe
  (cd "$build" && exec timeout 300 wine "$@") >"$work/exe.out" 2>&1 &
  exe_pid=$!
  window="$(window_named '^Kestrane')"
  [ -n "$window" ] || { fail "no window within 60 s: $(cat "$work/exe.out")"; return 1; }
  sleep 3 # the first frames
}
# close_exe: WM_CLOSE to its window (what the close button sends), then waits.
close_exe() {
  timeout 30 wine taskkill /im Kestrane.exe >/dev/null 2>&1 || true
  local code=0
  wait "$exe_pid" || code=$?
  [ "$code" -eq 0 ] || fail "exit status $code after its window was closed"
}
# seen FRAME FROM: the radio received FRAME after line FROM of its log (waits 30 s).
seen() {
  for _ in $(seq 300); do
    tail -n "+$2" "$work/sim.log" | grep -q "$1" && return 0
    sleep 0.1
  done
  return 1
}
setting() { sqlite3 "$appdata/memories.db" "SELECT value FROM settings WHERE key = '$1';"; }

# %APPDATA% where Wine puts it: a check below moves it for one start, and a run
# cut short there would leave it moved.
folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
default_app_data() {
  wine reg add "$folders" /v AppData /t REG_EXPAND_SZ /d '%USERPROFILE%\AppData\Roaming' /f >/dev/null 2>&1
  rm -rf "$WINEPREFIX/drive_c/users/Hélène"
}

echo "== Kestrane.exe under Wine"
default_app_data
# Its resources: the icon and its group (3, 14), the version (16), the manifest (24)
# with the UTF-8 code page and per-monitor DPI awareness; the version is the program's own.
resources="$(x86_64-w64-mingw32-objdump -p "$build/Kestrane.exe" | sed -n '/^The .rsrc Resource Directory/,$p' |
  awk '/^[0-9a-f]+   Entry: ID:/ { sub(",", "", $4); print $4 }' | sort | tr '\n' ' ')"
[ "$resources" = "0x000003 0x00000e 0x000010 0x000018 " ] || fail "resources: $resources"
grep -q '<activeCodePage[^>]*>UTF-8<' "$build/Kestrane.exe" || fail "no UTF-8 code page in the manifest"
grep -q '<dpiAwareness[^>]*>PerMonitorV2' "$build/Kestrane.exe" || fail "no per-monitor DPI awareness in the manifest"
version="$(timeout 60 wine "$build/Kestrane.exe" --version 2>/dev/null | tr -d '\r')"
[ "$version" = "Kestrane $(strings -el "$build/Kestrane.exe" | grep -A1 -x ProductVersion | tail -n1)" ] ||
  fail "the version resource is not the program's own ($version)"
# A start that fails before the window (here a data folder that is a file) says
# why in a message box: started from a shortcut, the program has no console.
: >"$work/not-a-folder"
(cd "$build" && exec timeout 120 wine Kestrane.exe --data-dir "$(winepath -w "$work/not-a-folder")") \
  >"$work/exe.out" 2>&1 &
exe_pid=$!
box="$(window_named '^Kestrane$')"
if [ -n "$box" ]; then
  import -window root "$shots/start-up-failure.png"
  xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key --window "$box" Return
fi
code=0
wait "$exe_pid" || code=$?
[ -n "$box" ] || fail "no message box for a failed start: $(cat "$work/exe.out")"
[ "$code" -eq 1 ] || fail "exit status $code after a failed start: $(cat "$work/exe.out")"
grep -q "^Kestrane : " "$work/exe.out" || fail "a failed start said nothing on the console: $(cat "$work/exe.out")"

# An empty %APPDATA%, and no memories.db beside the program (that would make it portable).
rm -rf "$appdata" "$build/memories.db"
if start_exe; then
  [ -f "$appdata/memories.db" ] && [ -f "$appdata/info.txt" ] || fail "no data folder in %APPDATA%"
  import -window root "$shots/main-window.png"
  close_exe
  [ "$(setting port_name)" != "" ] || fail "settings not saved at close"
fi

# A copied Kestrane.exe, without the fonts folder beside it: Windows' own fonts
# stand in (under Wine, its own Tahoma in the Windows fonts folder, where Segoe UI
# is not), the console says so, and the top bar keeps to one row (its ground
# colour above the main panel's at the left edge).
copied="$work/copied"
mkdir -p "$copied"
cp "$build/Kestrane.exe" "$copied/"
system_fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$system_fonts"
for font in tahoma.ttf tahomabd.ttf; do
  [ -f "$system_fonts/$font" ] || cp "/usr/share/wine/fonts/$font" "$system_fonts/"
done
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null; }
(cd "$copied" && exec timeout 300 wine Kestrane.exe) >"$work/exe.out" 2>&1 &
exe_pid=$!
window="$(window_named '^Kestrane')"
if [ -n "$window" ]; then
  eval "$(xdotool getwindowgeometry --shell "$window")" # X and Y: the window's place on the screen
  # Until the bar is drawn (60 s at most), then two frames more to settle.
  for _ in $(seq 60); do
    import -window root "$shots/without-fonts-folder.png"
    [ "$(pixel "$shots/without-fonts-folder.png" $((X + 2)) $((Y + 2)))" = "srgb(20,20,25)" ] && break
    sleep 1
  done
  sleep 1
  import -window root "$shots/without-fonts-folder.png"
  bar="$(pixel "$shots/without-fonts-folder.png" $((X + 2)) $((Y + 30)))"
  below="$(pixel "$shots/without-fonts-folder.png" $((X + 2)) $((Y + 50)))"
  [ "$bar" = "srgb(20,20,25)" ] && [ "$below" != "$bar" ] ||
    fail "without its fonts folder the top bar is not one row ($bar at y 30, $below at y 50)"
  close_exe
else
  fail "no window without the fonts folder: $(cat "$work/exe.out")"
fi
[ "$(grep -c 'polices de Windows utilisées' "$work/exe.out")" -eq 1 ] ||
  fail "the Windows fonts were not announced once on the console: $(cat "$work/exe.out")"

# An accented user name: %APPDATA% under C:\users\Hélène for one start.
accented="$WINEPREFIX/drive_c/users/Hélène/AppData/Roaming/Kestrane"
LC_ALL=C.UTF-8 wine reg add "$folders" /v AppData /t REG_EXPAND_SZ /d 'C:\users\Hélène\AppData\Roaming' /f \
  >/dev/null 2>&1
if start_exe; then
  close_exe
  [ "$(sqlite3 "$accented/memories.db" "SELECT value FROM settings WHERE key = 'port_name';" 2>/dev/null)" != "" ] ||
    fail "no data folder, or no settings saved, under an accented user name"
fi
default_app_data

# Connected through the COM port, the shared CAT port on.
cat_port=$((20000 + RANDOM % 20000))
sqlite3 "$appdata/memories.db" "UPDATE settings SET value = '$com' WHERE key = 'port_name';
  UPDATE settings SET value = '1' WHERE key = 'cat_server_enabled';
  UPDATE settings SET value = '$cat_port' WHERE key = 'cat_server_port';"
# connect_and_tune: " Connecter le Transceiver " (the rightmost button of the top
# bar), then the 40m band button; both reach the radio (the connection reads the
# radio's selected VFO first).
connect_and_tune() {
  local from
  from="$(wc -l <"$work/sim.log")"
  xdotool mousemove --window "$window" 1215 20 click 1
  seen "FE FE 94 E0 25 00 FD" "$from" || fail "the connection's reads did not reach the radio"
  from="$(wc -l <"$work/sim.log")"
  xdotool mousemove --window "$window" 1082 109 click 1
  seen "FE FE 94 E0 05 00 00 10 07 00 FD" "$from" || fail "the 40m button did not tune the radio"
}
if start_exe; then
  connect_and_tune
  # The scope window, streaming.
  xdotool mousemove --window "$window" 673 19 click 1
  sleep 1
  xdotool mousemove --window "$window" 868 377 click 1
  xdotool mousemove --window "$window" 650 820
  sleep 6
  import -window root "$shots/scope-window.png"

  # Debian's rigctl on the Linux side as a client of the CAT port inside Wine (the
  # port speaks in VFO mode, so each command names its VFO).
  rig=(timeout 20 rigctl -m 2 -r "127.0.0.1:$cat_port")
  [ "$("${rig[@]}" f VFOA 2>/dev/null)" = 7100000 ] || fail "rigctl f did not read 7100000"
  from="$(wc -l <"$work/sim.log")"
  "${rig[@]}" F VFOA 14200000 2>/dev/null || fail "rigctl F failed"
  seen "FE FE 94 E0 05 00 00 20 14 00 FD" "$from" || fail "rigctl F 14200000 did not reach the radio"
  # Keyed by one client that then leaves: PTT off reaches the radio. The client
  # stays until the key is on the wire (a client that leaves at once is unkeyed
  # before its key is written).
  from="$(wc -l <"$work/sim.log")"
  rm -f "$work/rig.in"; mkfifo "$work/rig.in"
  "${rig[@]}" <"$work/rig.in" >/dev/null 2>&1 &
  rig_pid=$!
  exec 7>"$work/rig.in"
  echo "T VFOA 1" >&7
  seen "FE FE 94 E0 1C 00 01 FD" "$from" || fail "rigctl T 1 did not key the radio"
  from="$(wc -l <"$work/sim.log")"
  exec 7>&-
  wait "$rig_pid" || true
  seen "FE FE 94 E0 1C 00 00 FD" "$from" || fail "the client closing did not unkey the radio"

  from="$(wc -l <"$work/sim.log")"
  close_exe
  seen "FE FE 94 E0 1C 00 00 FD" "$from" || fail "closing the window did not send PTT off"
  [ "$(setting frequency_a)" = 14200000 ] || fail "the frequency was not saved at close ($(setting frequency_a))"
fi
# Ctrl+C on the console Kestrane.exe was started from, and a log-off (the window
# asked, then told, then the process ended by the system), take the same exit path.
for how in ctrl-c log-off; do
  sqlite3 "$appdata/memories.db" "UPDATE settings SET value = '14200000' WHERE key = 'frequency_a';"
  rm -f "$work/go"
  start_sim
  if start_exe kestrane-quit-drill.exe "$how" "$(winepath -w "$work/go")" Kestrane.exe; then
    connect_and_tune
    from="$(wc -l <"$work/sim.log")"
    touch "$work/go"
    code=0
    wait "$exe_pid" || code=$?
    [ "$code" -eq 0 ] || fail "$how: exit status $code: $(cat "$work/exe.out")"
    seen "FE FE 94 E0 1C 00 00 FD" "$from" || fail "$how did not send PTT off"
    [ "$(setting frequency_a)" = 7100000 ] || fail "$how: the frequency was not saved ($(setting frequency_a))"
  fi
done
echo "screenshots: $shots"
[ $status -eq 0 ] && echo "Kestrane.exe checks passed"
