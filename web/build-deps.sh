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
# same version was already built into the prefix by the same recipe.
build() {  # package, function
  local pkg="$1" fn="$2" v stamp
  v="$(fetch "$pkg")"
  stamp="$v $(declare -f "$fn" cmake_lib | md5sum | cut -c1-12)"
  if [ -f "$prefix/.built-$pkg" ] && [ "$(cat "$prefix/.built-$pkg")" = "$stamp" ]; then return 0; fi
  echo "build-deps: $v"
  "$fn" "$src/$pkg"
  echo "$stamp" >"$prefix/.built-$pkg"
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

# The physics is in every frame's fixed steps, so it is built for speed. (Any -Os on emcc's
# command line also turns off inlining of functions not marked inline, whatever -O comes
# after: Bullet's vector operators then became calls, and a ring-and-ball step under node took
# 45 us against 11.)
bullet() {
  cmake_lib bullet "$1" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF
}

# SQLite's tree makes its one-file amalgamation with native tools (tclsh); emcc compiles that.
# The store needs one table, a few pragmas and plain statements, so the parser is generated
# without the rest of the language (smaller download). No threads in the page, no extension
# loading; exclusive locking lets the write-ahead log run without shared memory, which the
# browser's file system lacks. Writes happen at game events, so it is built for size.
sqlite() {
  local sqlite_features="-DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_LOCKING_MODE=1 -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0
    -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_PROGRESS_CALLBACK
    -DSQLITE_OMIT_AUTHORIZATION -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_GET_TABLE
    -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_JSON -DSQLITE_OMIT_WINDOWFUNC
    -DSQLITE_OMIT_VIRTUALTABLE -DSQLITE_OMIT_TRIGGER -DSQLITE_OMIT_FOREIGN_KEY -DSQLITE_OMIT_ALTERTABLE
    -DSQLITE_OMIT_ANALYZE -DSQLITE_OMIT_REINDEX -DSQLITE_OMIT_CTE -DSQLITE_OMIT_INCRBLOB
    -DSQLITE_OMIT_DATETIME_FUNCS -DSQLITE_OMIT_EXPLAIN -DSQLITE_OMIT_AUTOVACUUM -DSQLITE_OMIT_INTROSPECTION_PRAGMAS
    -DSQLITE_OMIT_AUTOINCREMENT -DSQLITE_OMIT_VIEW -DSQLITE_OMIT_COMPOUND_SELECT -DSQLITE_OMIT_CHECK"
  local b="$work/sqlite3"
  rm -rf "$b" && mkdir -p "$b"
  # shellcheck disable=SC2086
  (cd "$b" && "$1/configure" --disable-tcl >configure.log 2>&1 &&
   make -j"$jobs" sqlite3.c sqlite3.h OPT_FEATURE_FLAGS="$(echo $sqlite_features)" >make.log 2>&1)
  # shellcheck disable=SC2086
  emcc -Oz -c "$b/sqlite3.c" -o "$b/sqlite3.o" $sqlite_features >"$b/emcc.log" 2>&1
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$prefix/include/"
}

# Only what our TrueType fonts need: the TrueType driver and its tables, the auto-hinter of
# light hinting and the anti-aliasing rasterizer (no glyph names); no compressed fonts (zlib, bzip2, LZW, PNG,
# Brotli). Glyphs are rasterized once into the atlas, so the library is built for size.
freetype() {
  cat >"$1/include/freetype/config/ftmodule.h" <<'EOF_MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF_MODULES
  # Glyphs are loaded by index (the shaper maps characters): no PostScript glyph names, and so
  # no Adobe glyph list.
  sed -i 's|^#define FT_CONFIG_OPTION_USE_LZW|/* & */|; s|^#define FT_CONFIG_OPTION_USE_ZLIB|/* & */|
    s|^#define FT_CONFIG_OPTION_POSTSCRIPT_NAMES|/* & */|; s|^#define FT_CONFIG_OPTION_ADOBE_GLYPH_LIST|/* & */|
    s|^#define TT_CONFIG_OPTION_POSTSCRIPT_NAMES|/* & */|' "$1/include/freetype/config/ftoption.h"
  cmake_lib freetype "$1" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DCMAKE_C_FLAGS="-Oz"
}

# Shaping of TrueType text with OpenType layout, one thread: no CFF, colour, bitmap, maths,
# drawing or Apple layout tables, no font variations (our fonts are static), no vertical text,
# no name table, nothing for debugging. Shaping runs when a text changes.
harfbuzz() {
  local flags="-Oz -DHB_NO_MT -DHB_DISABLE_DEPRECATED -DHB_NO_ATEXIT -DHB_NO_BUFFER_MESSAGE
    -DHB_NO_BUFFER_SERIALIZE -DHB_NO_BUFFER_VERIFY -DHB_NO_BITMAP -DHB_NO_CFF -DHB_NO_COLOR -DHB_NO_DRAW
    -DHB_NO_PAINT -DHB_NO_MATH -DHB_NO_META -DHB_NO_STYLE -DHB_NO_AAT -DHB_NO_ERRNO -DHB_NO_GETENV
    -DHB_NO_SETLOCALE -DHB_NO_LAYOUT_COLLECT_GLYPHS -DHB_NO_LAYOUT_UNUSED -DHB_NO_OT_FONT_GLYPH_NAMES
    -DHB_NO_VAR -DHB_NO_VERTICAL -DHB_NO_NAME"
  # Its traces are off, yet every traced function still hands its signature to the no-op
  # tracer, which kept 100 KB of function names in the program: they become empty strings.
  sed -i 's|^#define HB_FUNC __PRETTY_FUNCTION__$|#define HB_FUNC ""|' "$1/src/hb.hh"
  cmake_lib harfbuzz "$1" -DHB_HAVE_FREETYPE=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_GOBJECT=OFF \
    -DHB_HAVE_ICU=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_SUBSET=OFF -DCMAKE_CXX_FLAGS="$(echo $flags)"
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
