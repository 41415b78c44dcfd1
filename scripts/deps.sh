# Installs the Debian packages Kestrane needs: the program's alone for scripts/run,
# those and the test-only ones for scripts/test. Sourced by both; quick when
# everything is there.
KESTRANE_PROGRAM_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libimgui-dev libstb-dev libglfw3-dev libx11-dev libgl-dev libfreetype-dev
  libsqlite3-dev libcurl4-openssl-dev
  librsvg2-bin  # the icon's PNG is made from its SVG at build time
  fonts-dejavu-core fonts-symbola fonts-noto-color-emoji
  libgl1-mesa-dri
)
KESTRANE_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev
  xvfb xauth imagemagick xdotool sqlite3 bc
  libhamlib-utils flrig
  clang-14 libclang-rt-14-dev  # scripts/fuzz: the libFuzzer targets
  # Tests of the installed program and of its Debian package (dpkg-shlibdeps).
  desktop-file-utils appstream-util dpkg-dev
)
# Only for bench/measure_peers.sh and profiling: the peers measured against, and perf.
KESTRANE_BENCH_PACKAGES=(wfview flrig linux-perf)

# kestrane_install_deps program|all|bench (bench: all, and the measurement's peers)
kestrane_install_deps() {
  local wanted=("${KESTRANE_PROGRAM_PACKAGES[@]}")
  [ "${1:-all}" != program ] && wanted+=("${KESTRANE_TEST_PACKAGES[@]}")
  [ "${1:-all}" = bench ] && wanted+=("${KESTRANE_BENCH_PACKAGES[@]}")
  kestrane_install_packages "${wanted[@]}"
}

# kestrane_install_packages NAME...: installs those of the named packages that are missing.
kestrane_install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Kestrane needs these Debian packages, and installing them needs root:" >&2
      echo "  ${missing[*]}" >&2
      echo "Run as root:  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
      echo "then run this command again (or install sudo and give yourself the right to use it)." >&2
      return 1
    fi
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
