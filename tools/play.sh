#!/usr/bin/env bash
# Installs what the game needs, builds it (release) and starts it. Extra arguments go to quarrypop.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quarrypop
exec build/release/quarrypop "$@"
