#!/usr/bin/env bash
# Builds the browser version (web/build.sh) and serves it on this machine only, as a host
# should (types, the precompressed twins with Content-Encoding, caching; README, "Hosting the
# browser build"): http://127.0.0.1:8000/ (another port: web/serve.sh 8080). A phone on the
# same network needs a tunnel or a server of your own; this one listens on the loopback
# address alone. The service worker runs there, as on any localhost page.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8000}"
"$root/web/build.sh"
exec node "$root/web/e2e/page_server.js" "$root/build/web/site" "$port"
