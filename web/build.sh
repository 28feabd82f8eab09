#!/usr/bin/env bash
# Builds the browser version: the packages of web/packages.txt, the libraries from Debian's
# sources (web/build-deps.sh), the JavaScript tools of web/package.json (npm ci, no browser
# download), the program in build/web/program, then the site a host serves in build/web/site
# (web/finish_site.js: hashed file names, icons, manifest, service worker) with a brotli (.br)
# and a gzip (.gz) twin beside each large file. Prints what a first visit downloads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/web/build-deps.sh"
export NODE_PATH=/usr/share/nodejs

# Debian ships npm as its own package; a machine whose nodejs already brings npm keeps it.
command -v npm >/dev/null || "$root/tools/install-deps.sh" <(echo npm)
lock="$(md5sum web/package-lock.json | cut -c1-32)"
if [ "$(cat web/node_modules/.qp-lock 2>/dev/null || true)" != "$lock" ]; then
  (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  echo "$lock" >web/node_modules/.qp-lock
fi

if [ ! -f build/web/CMakeCache.txt ]; then
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DQP_WEB=ON -DQP_WERROR=ON >/dev/null
fi
cmake --build build/web -j"${QP_JOBS:-8}"
site=build/web/site
NODE_PATH="$root/web/node_modules" node web/finish_site.js build/web/program "$site" content

# What a CDN would serve: each text or binary file over 1 KiB also compressed, kept only when
# smaller (web/e2e/page_server.js picks the twin by the request's Accept-Encoding).
find "$site" -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.data' -o -name '*.ttf' \
  -o -name '*.json' -o -name '*.webmanifest' \) -size +1k | while read -r f; do
  brotli -f -q 11 -o "$f.br" "$f"
  gzip -9 -n -c "$f" >"$f.gz"
  size=$(stat -c%s "$f")
  for z in "$f.br" "$f.gz"; do [ "$(stat -c%s "$z")" -lt "$size" ] || rm -f "$z"; done
done

# A first visit downloads the page, its scripts (the program's and the line breaker), the
# program and the package.
gz=0
br=0
for f in "$site"/index.html "$site"/index.*.js "$site"/line_breaker.*.js "$site"/index.*.wasm "$site"/index.*.data; do
  gz=$((gz + $(stat -c%s "$f.gz")))
  br=$((br + $(stat -c%s "$f.br")))
done
echo "web: $site ready; a first visit downloads $gz bytes ($((gz / 1024)) KiB) with gzip, $br bytes ($((br / 1024)) KiB) with brotli"
echo "$gz" >build/web/download-bytes
