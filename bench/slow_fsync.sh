#!/usr/bin/env bash
# The longest frame of an autoplay run on a disk whose every fsync/fdatasync takes
# QP_FSYNC_MS (default 20) ms, as a phone's flash can: the store's writes must not make a
# frame wait for the disk. Prints each run's --stats line and the median of sim_ms_max.
#   bench/slow_fsync.sh [BINARY] [SECONDS] [RUNS]
# (defaults: build/release/quarrypop, 600, 3; the shim is build/release/bench/libslow_fsync.so,
# or QP_SHIM to measure an older binary)
set -euo pipefail
cd "$(dirname "$0")/.."
binary="${1:-build/release/quarrypop}"
seconds="${2:-600}"
runs="${3:-3}"
shim="${QP_SHIM:-$(dirname "$binary")/bench/libslow_fsync.so}"
[ -f "$shim" ] || { echo "slow_fsync: no shim at $shim (build the release preset)" >&2; exit 2; }
maxima=()
for run in $(seq "$runs"); do
  dir="$(mktemp -d)"
  line="$(LD_PRELOAD="$(realpath "$shim")" QP_FSYNC_MS="${QP_FSYNC_MS:-20}" \
    "$binary" --headless --autoplay --seconds "$seconds" --seed "$run" --now 2027-01-04T10:00:00 \
    --data-dir "$dir" --stats | tail -n 1)"
  rm -rf "$dir"
  echo "run $run: $line"
  maxima+=("$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["sim_ms_max"])' "$line")")
done
printf '%s\n' "${maxima[@]}" | sort -g | awk '{a[NR]=$1} END {print "median sim_ms_max: " a[int((NR+1)/2)] " ms over " NR " runs"}'
