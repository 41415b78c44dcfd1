#!/usr/bin/env bash
# The installer and the portable zip (made by scripts/windows --package) under
# Wine, on a virtual X server, in a fresh Wine prefix of their own: the silent
# install over an older version, its tree, shortcut and registry entries; the
# installed program from its Start menu entry keeping its files in
# %APPDATA%\Kestrane; a memory kept over a second install; a running Kestrane
# left alone; the silent uninstall leaving only the data folder; the portable
# copy, in a folder with an accented name, keeping its files beside it.
# Every wait is bounded; each failure says what went wrong.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTRANE_WINDOWS_BUILD:-$root/build-windows}"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
setup="$build/kestrane-$version-setup.exe"
zip_file="$build/kestrane-$version-windows-portable.zip"
for f in "$setup" "$zip_file"; do
  [ -f "$f" ] || { echo "$f is missing: run scripts/windows --package first" >&2; exit 1; }
done

work="$(mktemp -d)"
# No Mono or Gecko prompt; no menu entries made on this machine for the shortcuts.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine reads Unix file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
xvfb_pid=""
exe_pid=""
cleanup() {
  [ -n "$exe_pid" ] && kill "$exe_pid" 2>/dev/null || true
  [ -d "$WINEPREFIX" ] && { wineserver -k >/dev/null 2>&1 || true; }
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "installer: $*" >&2; status=1; }

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1300x900x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display_number <"$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number"

echo "== the installer and the portable zip under Wine"
timeout 300 wine wineboot -i >/dev/null 2>&1 || true
timeout 120 wineserver -w || true
[ -d "$WINEPREFIX/drive_c/users/$(id -un)" ] || { echo "wineboot made no Wine prefix" >&2; exit 1; }
# The user's folders are links to this machine's home folder: real folders instead.
for link in "$WINEPREFIX/drive_c/users/$(id -un)"/*; do
  if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
done
# One wineserver for the whole run, so the times below are the installer's own.
wineserver -p >/dev/null 2>&1
timeout 120 wine cmd /c exit >/dev/null 2>&1 || true

drive="$WINEPREFIX/drive_c"
program="$drive/Program Files/Kestrane"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Kestrane.lnk"
desktop="$drive/users/Public/Desktop/Kestrane.lnk"
appdata="$drive/users/$(id -un)/AppData/Roaming/Kestrane"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane'
shots="$build/screenshots"
mkdir -p "$shots"

# What the prefix holds, but the data folder, Wine's own folder and settings,
# and the temporary folder (where the uninstaller's copy waits for the next restart).
snapshot() {
  (cd "$drive" && find . -path ./windows -prune -o -path "./users/*/AppData/Roaming/Kestrane" -prune \
    -o -path "./users/*/Temp" -prune -o -print | LC_ALL=C sort)
  local hive
  for hive in 'HKLM\Software' 'HKCU\Software'; do
    rm -f "$work/hive.reg"
    timeout 60 wine reg export "$hive" "Z:${work//\//\\}\\hive.reg" /y >/dev/null 2>&1
    iconv -f UTF-16 -t UTF-8 "$work/hive.reg" | tr -d '\r' | grep '^\['
  done | grep -v '^\[HKEY_[A-Z_]*\\Software\\Wine[]\\]' | LC_ALL=C sort
}
# prefix_runs NAME: a process of this prefix runs NAME.
prefix_runs() {
  local pid
  for pid in $(pgrep -f -- "$1"); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
# run_timed WHAT COMMAND...: runs it (at most 120 s), prints its time, returns its status.
run_timed() {
  local what="$1" start code=0
  shift
  start=$(date +%s%N)
  timeout 120 "$@" >/dev/null 2>&1 || code=$?
  echo "$what: $(((($(date +%s%N) - start) / 1000000))) ms"
  return $code
}
# The fields of a shortcut: target, working folder, icon (one a line).
shortcut_fields() {
  python3 - "$1" <<'EOF'
import struct, sys
d = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", d, 0x14)[0]
pos = 0x4C
if flags & 0x1:  # the target as an ID list
    pos += 2 + struct.unpack_from("<H", d, pos)[0]
target = ""
if flags & 0x2:  # the target as a path
    size, header, _, _, local = struct.unpack_from("<5I", d, pos)
    if header >= 0x24:
        start = pos + struct.unpack_from("<I", d, pos + 28)[0]
        end = d.index(b"\0\0", start) + (d.index(b"\0\0", start) - start) % 2
        target = d[start:end].decode("utf-16le")
    else:
        target = d[pos + local:d.index(b"\0", pos + local)].decode("cp1252")
    pos += size
strings = {}
for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "working"), (0x20, "arguments"), (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", d, pos)[0]
        width = 2 if flags & 0x80 else 1
        text = d[pos + 2:pos + 2 + count * width]
        strings[name] = text.decode("utf-16le" if width == 2 else "cp1252")
        pos += 2 + count * width
print(target)
print(strings.get("working", ""))
print(strings.get("icon", ""))
EOF
}
source "$root/scripts/windows-window-wait.sh"
# start_exe FOLDER EXE: starts EXE with FOLDER (Unix paths) as its working folder, waits for its window.
start_exe() {
  (cd "$1" && exec timeout 300 wine "$2") >"$work/exe.out" 2>&1 &
  exe_pid=$!
  window="$(window_named '^Kestrane --')"
  [ -n "$window" ] || { fail "$2: no window within 60 s: $(cat "$work/exe.out")"; return 1; }
  # The first frames: the screen is no longer black (a first start in a fresh prefix is slow).
  for _ in $(seq 60); do
    [ "$(import -window root png:- 2>/dev/null | convert - -format '%[fx:mean>0.02]' info: 2>/dev/null)" = 1 ] && break
    sleep 1
  done
  sleep 1
}
# close_exe: WM_CLOSE to its window (what the close button sends), then waits.
close_exe() {
  timeout 30 wine taskkill /im Kestrane.exe >/dev/null 2>&1 || true
  local code=0
  wait "$exe_pid" || code=$?
  exe_pid=""
  [ "$code" -eq 0 ] || fail "Kestrane.exe: exit status $code after its window was closed"
}
memory() { sqlite3 "$1/memories.db" "SELECT name || ' ' || frequency FROM memories WHERE name = 'Essai mise a jour';"; }

# An older version, made here from the same files with one more that the newer
# one no longer ships: its own uninstaller is to take it away.
older="$work/older"
mkdir -p "$older"
cp "$build/package/install-files.nsh" "$older/"
echo "File \"/oname=Ancienne.ttf\" \"$build/package/Kestrane/fonts/DejaVuSans.ttf\"" >>"$older/install-files.nsh"
{ echo 'Delete "$INSTDIR\fonts\Ancienne.ttf"'; cat "$build/package/uninstall-files.nsh"; } >"$older/uninstall-files.nsh"
makensis -V1 -DVERSION=1.0.0 -DSTAGE="$build/package/Kestrane" -DFILE_LISTS="$older" \
  -DOUTFILE="$older/kestrane-1.0.0-setup.exe" "$root/packaging/windows/kestrane.nsi" >/dev/null ||
  { echo "makensis could not make the older version" >&2; exit 1; }

before="$(snapshot)"

# -- The silent install, over an older version: the tree, the shortcut, the registry, exactly.
run_timed "silent install into a fresh prefix" wine "$older/kestrane-1.0.0-setup.exe" /S || fail "the older version's install failed"
[ -f "$program/fonts/Ancienne.ttf" ] || fail "the older version did not install its own font"
run_timed "silent install over an older version" wine "$setup" /S || fail "the silent install failed"
expected_tree="Kestrane.exe
LICENSE.txt
README.txt
fonts
fonts/DejaVuSans-Bold.ttf
fonts/DejaVuSans.ttf
fonts/NotoColorEmoji.ttf
fonts/Symbola_hint.ttf
fonts/fonts-dejavu-core.copyright.txt
fonts/fonts-noto-color-emoji.copyright.txt
fonts/fonts-symbola.copyright.txt
kestrane.ico
uninstall.exe"
tree="$(cd "$program" 2>/dev/null && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort || true)"
[ "$tree" = "$expected_tree" ] || fail "the installed tree differs: $(diff <(echo "$expected_tree") <(echo "$tree") | tr '\n' ' ')"
for f in fonts/DejaVuSans.ttf fonts/NotoColorEmoji.ttf kestrane.ico; do
  src="$build/$f"
  [ "$f" = kestrane.ico ] && src="$build/generated/kestrane.ico"
  cmp -s "$src" "$program/$f" || fail "$f is not the one built"
done
cmp -s "$build/package/Kestrane/Kestrane.exe" "$program/Kestrane.exe" || fail "Kestrane.exe is not the one packaged"
cmp -s "$root/LICENSE" "$program/LICENSE.txt" || fail "LICENSE.txt is not the licence"
cmp -s "$root/README.md" "$program/README.txt" || fail "README.txt is not the README"
[ -f "$menu" ] || fail "no Start menu shortcut for all users"
[ -e "$desktop" ] && fail "a desktop shortcut though none was asked for"

size_kb="$(find "$program" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')"
expected_key="DisplayIcon REG_SZ C:\\Program Files\\Kestrane\\kestrane.ico
DisplayName REG_SZ Kestrane
DisplayVersion REG_SZ $version
EstimatedSize REG_DWORD $(printf '0x%x' "$size_kb")
InstallLocation REG_SZ C:\\Program Files\\Kestrane
NoModify REG_DWORD 0x1
NoRepair REG_DWORD 0x1
Publisher REG_SZ Kestrane's contributors
QuietUninstallString REG_SZ \"C:\\Program Files\\Kestrane\\uninstall.exe\" /S
UninstallString REG_SZ \"C:\\Program Files\\Kestrane\\uninstall.exe\""
registry="$(timeout 60 wine reg query "$key" 2>/dev/null | tr -d '\r' | sed -n 's/^    //p' | sed 's/    / /g' | LC_ALL=C sort)"
[ "$registry" = "$expected_key" ] || fail "the Uninstall entry differs: $(diff <(echo "$expected_key") <(echo "$registry") | tr '\n' ' ')"

# -- Started as the Start menu starts it: its target, in its working folder.
mapfile -t link < <(shortcut_fields "$menu")
[ "${link[0]:-}" = 'C:\Program Files\Kestrane\Kestrane.exe' ] || fail "the shortcut's target is '${link[0]:-}'"
[ "${link[1]:-}" = 'C:\Program Files\Kestrane' ] || fail "the shortcut's working folder is '${link[1]:-}'"
[ "${link[2]:-}" = 'C:\Program Files\Kestrane\kestrane.ico' ] || fail "the shortcut's icon is '${link[2]:-}'"
working="$(timeout 30 wine winepath -u "${link[1]:-C:\\}" 2>/dev/null | tr -d '\r')"
if start_exe "$working" "${link[0]}"; then
  [ -f "$appdata/memories.db" ] && [ -f "$appdata/info.txt" ] || fail "no data folder in %APPDATA%\\Kestrane"
  import -window root "$shots/installed-window.png"
  # "Mini-Wiki / Info" shows the data folder.
  xdotool mousemove --window "$window" 556 18 click 1
  sleep 2
  import -window root "$shots/installed-info.png"
  close_exe
fi
[ "$(cd "$program" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)" = "$expected_tree" ] ||
  fail "the installed program wrote into its own folder"

# -- The upgrade: a memory stored through the memory manager, the installer
# again (with the desktop shortcut this time), and the memory is still there.
if start_exe "$working" "${link[0]}"; then
  # The MEM. tab, "Gérer les Mémoires", "Capturer l'état actuel" (VFO A's
  # 14.074 MHz USB), the name, "+ Ajouter à la Base" (window coordinates).
  xdotool mousemove --window "$window" 975 67 click 1
  sleep 1
  xdotool mousemove --window "$window" 196 19 click 1
  sleep 2
  xdotool mousemove --window "$window" 404 277 click 1
  sleep 1
  xdotool mousemove --window "$window" 806 171 click 1
  sleep 1
  xdotool type --delay 100 "Essai mise a jour"
  sleep 1
  xdotool mousemove --window "$window" 534 277 click 1
  sleep 2
  import -window root "$shots/installed-memory.png"
  close_exe
fi
[ "$(memory "$appdata")" = "Essai mise a jour 14074000" ] || fail "the memory manager did not store the memory"
# Over a running Kestrane the installer asks to close it first and changes
# nothing when not: silent, it ends with status 2; shown, it asks.
if start_exe "$program" 'C:\Program Files\Kestrane\Kestrane.exe'; then
  code=0
  timeout 60 wine "$setup" /S >/dev/null 2>&1 || code=$?
  [ "$code" -eq 2 ] || fail "the silent install over a running Kestrane ended with status $code, not 2"
  (exec timeout 120 wine "$setup") >/dev/null 2>&1 &
  setup_pid=$!
  question="$(window_named '^Installation de Kestrane$')"
  if [ -n "$question" ]; then
    sleep 1
    import -window root "$shots/installer-asks-to-close.png"
    xdotool key --window "$question" Escape 2>/dev/null # "Annuler"
  else
    fail "the installer did not ask to close Kestrane within 60 s"
  fi
  code=0
  wait "$setup_pid" || code=$?
  [ "$code" -eq 2 ] || fail "the installer cancelled over a running Kestrane ended with status $code, not 2"
  close_exe
fi
[ "$(cd "$program" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)" = "$expected_tree" ] ||
  fail "the installer changed the program folder while Kestrane ran"
run_timed "silent install over the last one" wine "$setup" /S /DESKTOP || fail "the upgrade failed"
[ "$(cd "$program" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)" = "$expected_tree" ] ||
  fail "the tree after the upgrade differs"
[ -f "$desktop" ] || fail "no desktop shortcut though /DESKTOP asked for it"
if start_exe "$working" 'C:\Program Files\Kestrane\Kestrane.exe'; then close_exe; fi
[ "$(memory "$appdata")" = "Essai mise a jour 14074000" ] || fail "the memory did not survive the upgrade"

# -- The silent uninstall (the uninstaller copies itself into the temporary
# folder, starts that copy and returns at once: the copy is waited for).
start=$(date +%s%N)
timeout 120 wine "$program/uninstall.exe" /S >/dev/null 2>&1 || fail "the silent uninstall failed"
# Done when its copy has ended and the program folder is gone (or 120 s have passed).
for _ in $(seq 1200); do
  prefix_runs '~nsu' || [ -e "$program" ] || break
  sleep 0.1
done
prefix_runs '~nsu' && fail "the uninstaller still runs after 120 s"
echo "silent uninstall: $((($(date +%s%N) - start) / 1000000)) ms"
# Files and registry keys that were not there before (Wine may drop some of its own).
left="$(LC_ALL=C comm -13 <(echo "$before") <(snapshot))"
[ -z "$left" ] || fail "the uninstall left: $(echo "$left" | tr '\n' ' ')"
timeout 60 wine reg query "$key" >/dev/null 2>&1 && fail "the Uninstall entry is still there"
[ "$(memory "$appdata")" = "Essai mise a jour 14074000" ] || fail "the uninstall touched the data folder"

# -- The portable zip, in a folder with an accented name: its files stay there.
rm -rf "$appdata"
portable="$drive/users/$(id -un)/Documents/Radio équipée/Kestrane portable"
[ -L "$drive/users/$(id -un)/Documents" ] && { echo "Documents is still a link" >&2; exit 1; }
mkdir -p "$portable"
unzip -q "$zip_file" -d "$portable" || fail "the zip did not unpack"
# The installed files but the icon (inside the program) and the uninstaller, and the marker.
expected_zip="$(echo "$expected_tree" | grep -v -x -e kestrane.ico -e uninstall.exe; echo portable.txt)"
expected_zip="$(echo "$expected_zip" | LC_ALL=C sort)"
zip_tree="$(cd "$portable" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)"
[ "$zip_tree" = "$expected_zip" ] || fail "the zip's files differ: $(diff <(echo "$expected_zip") <(echo "$zip_tree") | tr '\n' ' ')"
cmp -s "$root/packaging/windows/portable.txt" "$portable/portable.txt" || fail "portable.txt is not the marker"
# Started from elsewhere (a shortcut of the user's own): the marker alone decides.
if start_exe "$drive" "$portable/Kestrane.exe"; then
  [ -f "$portable/memories.db" ] && [ -f "$portable/info.txt" ] || fail "the portable copy did not keep its files beside it"
  close_exe
fi
[ -e "$appdata" ] && fail "the portable copy wrote into %APPDATA%\\Kestrane"

echo "installer: $(stat -c %s "$setup") bytes; portable zip: $(stat -c %s "$zip_file") bytes"
echo "screenshot: $shots/installed-window.png"
[ $status -eq 0 ] && echo "installer and portable zip checks passed"
exit $status
