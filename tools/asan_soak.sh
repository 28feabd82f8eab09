#!/usr/bin/env bash
# Sanitizer soak: the asan preset (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer at
# exit) plays with --autoplay until it has won LEVELS levels (default 100; bonus stages come with
# the won levels that have a glass finish), in sessions of SESSION seconds of game time on one
# data folder, so every session also starts on a store the last one left. Any sanitizer report,
# leak or non-zero exit fails the soak; the report is printed.
#   tools/asan_soak.sh                 # builds the preset, then soaks
#   NO_BUILD=1 LEVELS=20 tools/asan_soak.sh
#   DATA=/path/to/data tools/asan_soak.sh   # goes on from a data folder an earlier soak kept
# Long looped levels take the built-in player many attempts, so late sessions win few levels.
set -euo pipefail
cd "$(dirname "$0")/.."

LEVELS=${LEVELS:-100}
SESSION=${SESSION:-600}
MAX_SESSIONS=${MAX_SESSIONS:-60}
BIN=build/asan/quarrypop

if [[ -z "${NO_BUILD:-}" ]]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan --target quarrypop
fi
[[ -x "$BIN" ]] || { echo "asan_soak: no $BIN (build the asan preset)" >&2; exit 2; }

DIR=$(mktemp -d "${TMPDIR:-/tmp}/qp-asan-soak.XXXXXX")
cleanup() { [[ -n "${KEEP:-}" ]] || rm -rf "$DIR"; }
trap cleanup EXIT
DATA=${DATA:-$DIR/data}

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ALSOFT_DRIVERS=null

start=$(date +%s)
won=0
bonus=0
session=0
while (( won < LEVELS && session < MAX_SESSIONS )); do
  session=$((session + 1))
  trace="$DIR/trace-$session.jsonl"
  errors="$DIR/stderr-$session.txt"
  rc=0
  "$BIN" --headless --autoplay --seconds "$SESSION" --seed "$session" --data-dir "$DATA" \
    --trace "$trace" 2>"$errors" >/dev/null || rc=$?
  if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: " "$errors" || (( rc != 0 )); then
    echo "session $session: exit status $rc, sanitizer report:" >&2
    grep -vE "^\[(analytics|GiftBoxProc)\]" "$errors" | head -80 >&2
    echo "FAILED after $won levels won, $(( $(date +%s) - start )) s" >&2
    KEEP=1
    echo "kept the session's files in $DIR" >&2
    exit 1
  fi
  n=$(grep -c '"call":"onFinish"' "$trace" || true)
  b=$(grep -c '"call":"onFinishFirst"' "$trace" || true)
  won=$((won + n))
  bonus=$((bonus + b))
  echo "session $session: $n levels won, $b bonus stages; $won won so far ($(( $(date +%s) - start )) s)"
done

elapsed=$(( $(date +%s) - start ))
if (( won < LEVELS )); then
  echo "FAILED: only $won levels won in $session sessions ($elapsed s)" >&2
  KEEP=1
  echo "kept the data folder to go on from: DATA=$DATA" >&2
  exit 1
fi
echo "passed: $won levels won ($bonus bonus stages) in $session sessions, no sanitizer report, no leak ($elapsed s)"
