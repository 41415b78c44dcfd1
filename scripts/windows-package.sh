# Sourced by scripts/windows --package: the installer (NSIS) and the portable zip
# of the Kestrane.exe just built, named with the project's version, in $build.
# Needs: $root, $build.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
package="$build/package"
stage="$package/Kestrane"
rm -rf "$package"
mkdir -p "$stage/fonts"

# What is installed: the program without its symbols, its icon, the fonts with
# their licences, the licence and the README (as .txt, for Notepad).
x86_64-w64-mingw32-strip -o "$stage/Kestrane.exe" "$build/Kestrane.exe"
cp "$build/generated/kestrane.ico" "$stage/"
cp "$build/fonts/"* "$stage/fonts/"
cp "$root/LICENSE" "$stage/LICENSE.txt"
cp "$root/README.md" "$stage/README.txt"

# The installer's file lists, from that folder: what it writes, what its
# uninstaller takes away again (and nothing else).
{
  echo 'SetOutPath "$INSTDIR"'
  for f in "$stage"/*; do [ -f "$f" ] && echo "File \"$f\""; done
  echo 'SetOutPath "$INSTDIR\fonts"'
  for f in "$stage"/fonts/*; do echo "File \"$f\""; done
} >"$package/install-files.nsh"
{
  for f in "$stage"/*; do [ -f "$f" ] && echo "Delete \"\$INSTDIR\\${f##*/}\""; done
  for f in "$stage"/fonts/*; do echo "Delete \"\$INSTDIR\\fonts\\${f##*/}\""; done
  echo 'RMDir "$INSTDIR\fonts"'
} >"$package/uninstall-files.nsh"

setup="$build/kestrane-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DFILE_LISTS="$package" -DOUTFILE="$setup" \
  "$root/packaging/windows/kestrane.nsi"

# The portable copy: the same files and the marker that keeps its data beside it.
portable="$package/portable"
mkdir -p "$portable"
cp -r "$stage/Kestrane.exe" "$stage/fonts" "$stage/LICENSE.txt" "$stage/README.txt" "$portable/"
cp "$root/packaging/windows/portable.txt" "$portable/"
zip_file="$build/kestrane-$version-windows-portable.zip"
rm -f "$zip_file"
(cd "$portable" && zip -q -r -X "$zip_file" .)

echo "installer: $setup ($(stat -c %s "$setup") bytes)"
echo "portable zip: $zip_file ($(stat -c %s "$zip_file") bytes)"
