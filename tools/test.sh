#!/usr/bin/env bash
# Installs what the tests need, builds everything (the release preset: build/release, warnings as
# errors, the tree tools/play.sh builds too) and runs every test: CTest (its summary), then the
# browser build's end-to-end test (web/test.sh, which installs web/packages.txt). Extra arguments
# go to ctest alone (e.g. -L core) and skip the browser test; QP_SKIP_WEB=1 skips it too.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release "$@"
if [[ $# -eq 0 && "${QP_SKIP_WEB:-}" != 1 ]]; then
  web/test.sh
fi
