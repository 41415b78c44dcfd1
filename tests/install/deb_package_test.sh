#!/usr/bin/env bash
# Builds the Debian package with cpack, checks its fields and contents, unpacks
# it into a scratch root and runs the packaged program from there; then installs
# and removes it with dpkg in a scratch root of its own, leaving nothing behind.
# Usage: deb_package_test.sh BUILD_FOLDER
set -euo pipefail
build="$1"
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single .deb: $(ls "$work/pkg")"
deb="${debs[0]}"
echo "package: $(basename "$deb"), $(( $(stat -c %s "$deb") / 1024 )) KiB"

[ "$(dpkg-deb --field "$deb" Package)" = kestrane ] || fail "Package"
[ "$(dpkg-deb --field "$deb" Version)" = 15.02.0 ] || fail "Version"
[ "$(dpkg-deb --field "$deb" Section)" = hamradio ] || fail "Section"
depends="$(dpkg-deb --field "$deb" Depends)"
echo "Depends: $depends"
# Computed from the binaries, plus the font read at run time.
for lib in libc6 libstdc++6 libglfw3 libsqlite3-0 libfreetype6 fonts-dejavu-core; do
  [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib"
done

contents="$(dpkg-deb --contents "$deb" | awk '{ print $6 }')"
for file in ./usr/bin/kestrane ./usr/bin/kestrane-sim ./usr/share/applications/kestrane.desktop \
  ./usr/share/metainfo/kestrane.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/kestrane.png \
  ./usr/share/icons/hicolor/scalable/apps/kestrane.svg ./usr/share/doc/kestrane/LICENSE \
  ./usr/share/doc/kestrane/README.md; do
  grep -qx "$file" <<<"$contents" || fail "$file is not in the package"
done

dpkg -x "$deb" "$work/root"
[ "$("$work/root/usr/bin/kestrane" --version)" = "Kestrane 15.02.0" ] || fail "--version from the package"

# Installed and removed by dpkg in a scratch root: its own database, no scripts to
# run, the libraries it depends on being the host's.
sys="$work/sys"
mkdir -p "$sys/var/lib/dpkg/info" "$sys/var/lib/dpkg/updates" "$sys/var/lib/dpkg/triggers"
: >"$sys/var/lib/dpkg/status"
dpkg_root() {
  dpkg --root="$sys" --log=/dev/null --force-not-root --force-depends --force-script-chrootless "$@"
}
dpkg_root --install "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg --install: $(cat "$work/dpkg.log")"
[ "$(dpkg_root --status kestrane | sed -n 's/^Status: //p')" = "install ok installed" ] || fail "not installed"
[ "$("$sys/usr/bin/kestrane" --version)" = "Kestrane 15.02.0" ] || fail "--version after dpkg --install"
dpkg_root --purge kestrane >>"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
left="$(cd "$sys" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -path './var' -not -path './var/lib')"
[ -z "$left" ] || fail "left after removal: $left"
echo "PASS"
