#!/usr/bin/env bash
# Builds the browser version (web/build.sh) and serves it on this machine only:
# http://127.0.0.1:8000/ (another port: web/serve.sh 8080). A phone on the same network needs
# a tunnel or a server of your own; this one listens on the loopback address alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8000}"
"$root/web/build.sh"
echo "web: serving http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build/web/site"
