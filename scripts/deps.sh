# Installs the Debian packages the build, the tests and the window need.
# Sourced by scripts/run and scripts/test; quick when everything is there.
KESTRANE_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libimgui-dev libstb-dev libglfw3-dev libx11-dev libgl-dev libfreetype-dev
  libsqlite3-dev libcurl4-openssl-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core fonts-symbola fonts-noto-color-emoji
  xvfb xauth libgl1-mesa-dri imagemagick xdotool
  libhamlib-utils # rigctl: the test peer of the shared CAT port
)

kestrane_install_deps() {
  local missing=()
  for p in "${KESTRANE_PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
