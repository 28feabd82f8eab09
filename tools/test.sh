#!/usr/bin/env bash
# Installs what the tests need, builds everything (release, warnings as errors) and runs every
# test; ends with CTest's summary. Extra arguments go to ctest (e.g. -L core).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
QP_WERROR=ON cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release "$@"
