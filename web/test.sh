#!/usr/bin/env bash
# The browser build's end-to-end test: installs what it needs (web/packages.txt, then
# playwright-core with npm ci into web/e2e/node_modules; no browser is downloaded, Debian's
# chromium is driven), builds the page (web/build.sh) and plays it on a phone-sized page
# (web/e2e). Screenshots land in build/web/e2e. Prints how long each stage took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
t0=$(date +%s)
"$root/web/build.sh"
t1=$(date +%s)
(cd web/e2e && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
QP_SITE="$root/build/web/site" node --test web/e2e/
t2=$(date +%s)
echo "web test: build $((t1 - t0)) s, end-to-end $((t2 - t1)) s"
