#!/usr/bin/env bash
# The browser build's end-to-end test: builds the page (web/build.sh, which installs what it
# needs: web/packages.txt, then web/package.json's tools with npm ci into web/node_modules; no
# browser is downloaded, Debian's chromium is driven) and plays it on a phone-sized page
# (web/e2e), online and then offline, and has a new build take over an installed page.
# Screenshots land in build/web/e2e. Prints how long each stage took, and fails when the
# compressed download is over its budget of 1.5 MiB.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
t0=$(date +%s)
"$root/web/build.sh"
t1=$(date +%s)
# Each test has its own time limit; --test-force-exit ends the run when the last one ends even
# if a browser or server of a failed test is still open, and timeout bounds the whole.
QP_SITE="$root/build/web/site" timeout --kill-after=30 1800 node --test --test-force-exit web/e2e/
t2=$(date +%s)
echo "web test: build $((t1 - t0)) s, end-to-end $((t2 - t1)) s"
# A phone downloads all of it before the first frame: the page stays within 1.5 MiB.
bytes=$(cat build/web/download-bytes)
if [ "$bytes" -gt $((3 * 512 * 1024)) ]; then
  echo "web test: the download is $bytes bytes (gzip), over the 1.5 MiB budget" >&2
  exit 1
fi
