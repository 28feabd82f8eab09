#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its corpus for SECONDS (default 30).
# New inputs found go to a scratch folder, not into the committed corpus.
#   tools/fuzz.sh [SECONDS] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"; shift || true
targets=("$@"); [ ${#targets[@]} -eq 0 ] && targets=(levels remote script hex dates consent)
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_FUZZ=ON \
  -DQP_BUILD_TESTS=OFF -DQP_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target $(printf 'fuzz_%s ' "${targets[@]}")
failed=0; passed=0
for t in "${targets[@]}"; do
  scratch="build/fuzz/found/$t"; mkdir -p "$scratch"
  echo "fuzz: $t for ${seconds}s"
  # The remote document's limits (64 levels, 256 KB) lie past libFuzzer's default input size.
  extra=(); [ "$t" = remote ] && extra=(-max_len=300000)
  if build/fuzz/fuzz/fuzz_$t "$scratch" "fuzz/corpus/$t" -max_total_time="$seconds" -print_final_stats=1 "${extra[@]}" \
       -artifact_prefix="build/fuzz/crash-$t-" > "build/fuzz/$t.log" 2>&1; then
    passed=$((passed + 1)); tail -n 3 "build/fuzz/$t.log" | sed 's/^/  /'
  else
    failed=$((failed + 1)); echo "fuzz: $t FAILED"; tail -n 30 "build/fuzz/$t.log"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
