#!/usr/bin/env bash
# Installs what the game needs, builds it (the release preset, the tree tools/test.sh builds: one
# after the other rebuilds only what changed) and starts it. Extra arguments go to quarrypop.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quarrypop
exec build/release/quarrypop "$@"
