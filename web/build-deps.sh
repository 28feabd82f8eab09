#!/usr/bin/env bash
# Builds the libraries of the browser build that Emscripten does not bring itself (Bullet,
# SQLite, FreeType, HarfBuzz, FriBiDi) from Debian's source packages, into one prefix that
# `emcmake cmake -DQP_WEB=ON -DQP_WEB_PREFIX=...` reads. Nothing comes from anywhere but the
# machine's own Debian archive (a deb-src twin of its deb entries is added once); the sources
# and builds stay under build/web-deps/, outside the tracked tree. Each library is rebuilt only
# when its source version changes. Usage: web/build-deps.sh [DEPS_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="$(mkdir -p "${1:-$root/build/web-deps}" && cd "${1:-$root/build/web-deps}" && pwd)"
src="$deps/src"
work="$deps/work"
prefix="$deps/prefix"
jobs="${QP_JOBS:-8}"
mkdir -p "$src" "$work" "$prefix/include" "$prefix/lib"
# Debian's Emscripten finds its JavaScript tools (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

"$root/tools/install-deps.sh" "$root/web/packages.txt"

# deb-src entries for the same Debian archive the machine installs from: every deb stanza of
# the deb822 lists and every one-line deb entry whose address is a Debian archive.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/quarrypop-deb-src.sources
  [ -f "$list" ] && return 0
  local tmp
  tmp="$(mktemp)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = "" }
      /Types:[^\n]*deb/ && /URIs:[^\n]*debian/ {
        n = split($0, lines, "\n"); out = ""
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^#/) continue
          if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
          out = out lines[i] "\n"
        }
        printf "%s\n", out
      }' "$f" >>"$tmp"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' "$f" >>"$tmp"
  done
  if [ ! -s "$tmp" ]; then
    rm -f "$tmp"
    echo "build-deps: no Debian archive found in /etc/apt/sources.list*" >&2
    exit 1
  fi
  # One-line entries cannot share a deb822 file.
  if grep -q '^deb-src ' "$tmp"; then
    grep '^deb-src ' "$tmp" | $sudo tee /etc/apt/sources.list.d/quarrypop-deb-src.list >/dev/null
  fi
  grep -v '^deb-src ' "$tmp" | $sudo tee "$list" >/dev/null
  rm -f "$tmp"
  $sudo apt-get update -qq
}

# Unpacks the newest source of a Debian package into src/NAME; prints its version.
fetch() {
  local pkg="$1" dsc
  dsc="$(ls -v "$src"/"${pkg}"_*.dsc 2>/dev/null | tail -n1 || true)"
  if [ -z "$dsc" ]; then
    (cd "$src" && apt-get source --download-only -qq "$pkg" >/dev/null 2>&1) || {
      ensure_deb_src
      (cd "$src" && apt-get source --download-only -qq "$pkg" >/dev/null)
    }
    dsc="$(ls -v "$src"/"${pkg}"_*.dsc | tail -n1)"
  fi
  local version
  version="$(basename "$dsc" .dsc)"
  if [ ! -f "$src/$pkg/.unpacked-$version" ]; then
    rm -rf "${src:?}/$pkg"
    (cd "$src" && dpkg-source --no-check -x "$dsc" "$pkg" >/dev/null)
    touch "$src/$pkg/.unpacked-$version"
  fi
  echo "$version"
}

# Builds a Debian source package with FUNCTION (given the unpacked source folder), unless the
# same version is already in the prefix.
build() {  # package, function
  local pkg="$1" fn="$2" v
  v="$(fetch "$pkg")"
  if [ -f "$prefix/.built-$pkg" ] && [ "$(cat "$prefix/.built-$pkg")" = "$v" ]; then return 0; fi
  echo "build-deps: $v"
  "$fn" "$src/$pkg"
  echo "$v" >"$prefix/.built-$pkg"
}

cmake_lib() {  # name, source dir, cmake options...
  local name="$1" dir="$2"
  shift 2
  rm -rf "${work:?}/$name"
  emcmake cmake -S "$dir" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="-O3" -DCMAKE_CXX_FLAGS="-O3" -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.configure.log" 2>&1
  cmake --build "$work/$name" -j"$jobs" >"$work/$name.build.log" 2>&1
  cmake --install "$work/$name" >"$work/$name.install.log" 2>&1
}

bullet() {
  cmake_lib bullet "$1" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF
}

# SQLite's tree makes its one-file amalgamation with native tools (tclsh); emcc compiles that.
# No threads in the page, no extension loading; exclusive locking lets the write-ahead log run
# without shared memory, which the browser's file system lacks.
sqlite() {
  local b="$work/sqlite3"
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" && "$1/configure" --disable-tcl >configure.log 2>&1 && make -j"$jobs" sqlite3.c sqlite3.h >make.log 2>&1)
  emcc -O3 -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_LOCKING_MODE=1 -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$prefix/include/"
}

# TrueType and OpenType outlines only: the fonts we ship need no zlib, bzip2, PNG or Brotli.
freetype() {
  cmake_lib freetype "$1" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

harfbuzz() {
  cmake_lib harfbuzz "$1" -DHB_HAVE_FREETYPE=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_GOBJECT=OFF \
    -DHB_HAVE_ICU=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_SUBSET=OFF
}

# FriBiDi's source carries its generated Unicode tables, so only the library is compiled. Its
# config.sub predates Emscripten, so the page is announced as a 32-bit host that runs nothing.
fribidi() {
  local b="$work/fribidi"
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" && emconfigure "$1/configure" --build=x86_64-pc-linux-gnu --host=i686-pc-linux-gnu \
     --prefix="$prefix" --disable-shared --enable-static CFLAGS=-O3 >configure.log 2>&1 &&
   emmake make -C lib -j"$jobs" >make.log 2>&1 && emmake make -C lib install >install.log 2>&1) || {
    echo "build-deps: fribidi failed, see $b/*.log" >&2
    exit 1
  }
}

# Header-only libraries come from the machine's own Debian -dev packages.
link_headers() {
  for h in /usr/include/nlohmann /usr/include/glm /usr/include/stb; do
    [ -d "$h" ] || { echo "build-deps: missing $h (install tools/packages.txt)" >&2; exit 1; }
    ln -sfn "$h" "$prefix/include/$(basename "$h")"
  done
}

start=$(date +%s)
build bullet bullet
build sqlite3 sqlite
build freetype freetype
build harfbuzz harfbuzz
build fribidi fribidi
link_headers
echo "build-deps: prefix $prefix ready in $(( $(date +%s) - start )) s"
