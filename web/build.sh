#!/usr/bin/env bash
# Builds the browser version: the packages of web/packages.txt, the libraries from Debian's
# sources (web/build-deps.sh), then the page in build/web/site (index.html, .js, .wasm, .data).
# Prints the compressed download size at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/web/build-deps.sh"
export NODE_PATH=/usr/share/nodejs
if [ ! -f build/web/CMakeCache.txt ]; then
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DQP_WEB=ON -DQP_WERROR=ON >/dev/null
fi
cmake --build build/web -j"${QP_JOBS:-8}"
total=0
for f in index.wasm index.data index.js index.html; do
  size=$(gzip -9 -c "build/web/site/$f" | wc -c)
  total=$((total + size))
done
echo "web: build/web/site ready, $total bytes ($((total / 1024)) KiB) to download (gzip)"
echo "$total" >build/web/download-bytes
