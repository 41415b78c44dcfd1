#!/usr/bin/env bash
# Installs Kestrane into a temporary prefix and checks what an operator's
# desktop finds there: the files in their places, a valid desktop entry and
# metainfo, a 256 px icon, and the installed program starting in a window from a
# fresh home folder (as a launcher starts it), with its fonts and its data folder.
# Usage: install_tree_test.sh BUILD_FOLDER
set -euo pipefail
build="$1"
for tool in desktop-file-validate appstream-util identify convert import xdotool Xvfb sqlite3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

# Every file where it belongs, and nothing else (no libraries, headers or tests).
expected="bin/kestrane
bin/kestrane-sim
share/applications/kestrane.desktop
share/doc/kestrane/LICENSE
share/doc/kestrane/README.md
share/icons/hicolor/256x256/apps/kestrane.png
share/icons/hicolor/scalable/apps/kestrane.svg
share/metainfo/kestrane.metainfo.xml"
actual="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
[ -x "$prefix/bin/kestrane" ] && [ -x "$prefix/bin/kestrane-sim" ] || fail "programs not executable"

desktop-file-validate "$prefix/share/applications/kestrane.desktop" || fail "desktop entry"
appstream-util validate-relax --nonet "$prefix/share/metainfo/kestrane.metainfo.xml" || fail "metainfo"
entry="$prefix/share/applications/kestrane.desktop"
grep -qx 'Name=Kestrane' "$entry" || fail "Name"
grep -qx 'Exec=kestrane' "$entry" || fail "Exec"
grep -qx 'Icon=kestrane' "$entry" || fail "Icon"
grep -qx 'Categories=HamRadio;Utility;' "$entry" || fail "Categories"
grep -q '^Comment=Commande de' "$entry" || fail "Comment"
grep -q 'MIT License' "$prefix/share/doc/kestrane/LICENSE" || fail "licence"
[ "$(identify -format '%m %w %h' "$prefix/share/icons/hicolor/256x256/apps/kestrane.png")" = "PNG 256 256" ] ||
  fail "icon is not a 256 px PNG"
# Drawn, not empty: the corners are transparent, the middle is not.
[ "$(convert "$prefix/share/icons/hicolor/256x256/apps/kestrane.png" -format '%[fx:p{1,1}.a] %[fx:p{128,128}.a]' info:)" = "0 1" ] ||
  fail "icon picture"

[ "$("$prefix/bin/kestrane" --version)" = "Kestrane 15.02.0" ] || fail "--version"

# A private X server; -displayfd gives its number.
fifo="$work/displayfd"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1300x900x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 30 display_number <"$fifo" || fail "Xvfb did not start"
display=":$display_number"

# A fresh home, started from it with nothing but the usual environment, as a
# desktop launcher does.
home="$work/home"
mkdir "$home"
asan="${ASAN_OPTIONS:-}"
began="$(date +%s%N)"
(cd "$home" && exec env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 \
   ASAN_OPTIONS="${asan:+$asan:}detect_leaks=0" "$prefix/bin/kestrane") >"$work/kestrane.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 600); do
  window="$(DISPLAY="$display" xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/kestrane.log")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window after 60 s"
# Its class is the desktop entry's StartupWMClass, so the desktop shows the icon for it.
DISPLAY="$display" xdotool search --onlyvisible --classname '^kestrane$' | grep -qx "$window" ||
  fail "the window's class is not kestrane"
# Drawn with its fonts: the top bar's colour at its corner, and the big frequency
# digits in DejaVu Sans at 36 points (ImGui's fallback font, 13 px, gives about a
# hundred pixels of their colour). Early frames may still be settling: look again.
shot="$work/window.ppm"
digit_pixels() {
  convert "$shot" -crop 433x280+0+40 +repage -fill black +opaque 'rgb(120,255,180)' \
    -fill white -opaque 'rgb(120,255,180)' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
corner="" digits=0
for _ in $(seq 150); do
  DISPLAY="$display" import -window "$window" -depth 8 "$shot" 2>/dev/null || true
  if [ -s "$shot" ]; then
    corner="$(convert "$shot" -format '%[pixel:p{4,4}]' info: 2>/dev/null || true)"
    digits="$(digit_pixels)"
    [ "$corner" = "srgb(20,20,25)" ] && [ "$digits" -gt 300 ] && break
  fi
  sleep 0.2
done
echo "start to a drawn window: $(( ($(date +%s%N) - began) / 1000000 )) ms (including the screenshots)"
echo "frequency digit pixels: $digits"
[ "$corner" = "srgb(20,20,25)" ] || fail "the window shows no frame"
[ "$digits" -gt 300 ] || fail "the frequency digits are not in the window's font ($digits pixels)"

# Its data folder: made under ~/.local/share, and nothing else written in home.
data="$home/.local/share/kestrane"
for _ in $(seq 300); do [ -s "$data/info.txt" ] && break; sleep 0.1; done
[ -f "$data/memories.db" ] && [ -s "$data/info.txt" ] || fail "no data folder: $(ls -laR "$home")"
outside="$(cd "$home" && find . -mindepth 1 -not -path ./.local -not -path ./.local/share \
  -not -path './.local/share/kestrane*')"
[ -z "$outside" ] || fail "written outside the data folder: $outside"

# Told to quit, it saves its settings into the data folder and ends with status 0.
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/kestrane.log")"
[ "$(sqlite3 "$data/memories.db" "SELECT value FROM settings WHERE key = 'frequency_a'")" = "14074000" ] ||
  fail "settings not saved in the data folder"
echo "installed tree: $(du -sk "$prefix" | cut -f1) KiB"
echo "PASS"
