# Sourced by scripts/windows: builds the third-party libraries of the Windows
# program from Debian's source packages into a cache folder outside the
# repository ($cache, with the libraries in $prefix), once per recipe.
recipe="$root/cmake/windows-third-party/CMakeLists.txt"
# One cache entry per recipe and compiler: a change to either builds a fresh one.
key="$( { cat "${BASH_SOURCE[0]}" "$toolchain" "$recipe"; dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix googletest; } |
  sha256sum | cut -c1-16)"
cache="${KESTRANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrane-windows}/deps-$key"
# Paths relative to the cache entry, so that ccache serves a rebuilt entry too.
export CCACHE_BASEDIR="$cache"
prefix="$cache/prefix"

# Debian's source packages, through an apt configuration of our own (the
# system's lists are left alone), from the archive the system already uses.
fetch_sources() {
  local work="$cache/apt" uri
  uri="$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\/debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1)"
  [ -n "$uri" ] || uri="$(sed -n 's/^deb[[:space:]]\+\(http[^[:space:]]*\/debian\)[[:space:]].*/\1/p' /etc/apt/sources.list 2>/dev/null | head -n1)"
  [ -n "$uri" ] || uri="http://deb.debian.org/debian"
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$cache/src"
  cat >"$work/src.sources" <<EOF
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local apt=(-o "Dir::Etc::SourceList=$work/src.sources" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root -qq)
  apt-get "${apt[@]}" update
  (cd "$cache/src" && apt-get "${apt[@]}" source imgui glfw3 sqlite3 freetype zlib libpng1.6 >/dev/null)
}

cmake_project() { # NAME SOURCE [OPTIONS...]
  local name="$1" source="$2"; shift 2
  cmake -S "$source" -B "$cache/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DKESTRANE_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "${launcher[@]}" "$@" >/dev/null
  cmake --build "$cache/build/$name" -j "$jobs" >/dev/null
  cmake --install "$cache/build/$name" >/dev/null
}

build_third_party() {
  echo "== Windows third-party libraries into $cache"
  rm -rf "$cache/build" "$prefix"
  local src="$cache/src" name
  for name in imgui glfw3 sqlite3 freetype zlib libpng1.6; do
    ls -d "$src/$name"-*/ >/dev/null 2>&1 || { rm -rf "$src"; fetch_sources; break; }
  done
  # zlib and libpng: FreeType draws Noto Color Emoji's glyphs from their PNG pictures.
  # zlib: its static library alone (Debian's tree lacks the DLL's resource file).
  local zlib; zlib="$(ls -d "$src"/zlib-*/)"
  cmake -S "$zlib" -B "$cache/build/zlib" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    "${launcher[@]}" >/dev/null 2>&1
  cmake --build "$cache/build/zlib" --target zlibstatic >/dev/null
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
  cp "$cache/build/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
  cp "$zlib/zlib.h" "$cache/build/zlib/zconf.h" "$prefix/include/"
  printf 'prefix=%s\nName: zlib\nDescription: zlib\nVersion: 1.2.13\nLibs: -L${prefix}/lib -lz\nCflags: -I${prefix}/include\n' \
    "$prefix" >"$prefix/lib/pkgconfig/zlib.pc"
  cmake_project libpng "$(ls -d "$src"/libpng1.6-*/)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DPNG_EXECUTABLES=OFF
  cmake_project freetype "$(ls -d "$src"/freetype-*/)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_REQUIRE_PNG=ON -DFT_REQUIRE_ZLIB=ON
  # Linked statically: what FreeType needs comes along with it.
  sed -i 's/^Libs: \(.*\)$/Libs: \1 -lpng16 -lz/' "$prefix/lib/pkgconfig/freetype2.pc"
  cmake_project glfw "$(ls -d "$src"/glfw3-*/)" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
  cmake_project googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  # SQLite's source tree makes the single-file amalgamation with its host tools.
  local sqlite; sqlite="$(ls -d "$src"/sqlite3-*/)"
  mkdir -p "$cache/build/sqlite-amalgamation"
  (cd "$cache/build/sqlite-amalgamation" && "$sqlite/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  cmake_project imgui-sqlite "$root/cmake/windows-third-party" -DIMGUI_SOURCE="$(ls -d "$src"/imgui-*/)" \
    -DSQLITE_AMALGAMATION="$cache/build/sqlite-amalgamation"
  rm -rf "$cache/build"
  touch "$prefix/.complete"
}

