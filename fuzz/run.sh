#!/usr/bin/env bash
# Builds the fuzzers in build/fuzz, seeds a corpus per width from the golden sources and the
# examples (source, a NUL, then the case's standard input), and fuzzes both widths at once.
#   fuzz/run.sh [seconds]        default 60; extra libFuzzer flags in FUZZ_FLAGS
#   FUZZ_KIND=fuzzgen fuzz/run.sh  the grammar fuzzers instead (no seeds, no dictionary)
#   FUZZ_KIND=fuzznative fuzz/run.sh  native code against the plain loop (seeds, dictionary)
# Crashes land in build/fuzz/crashes-<kind><width>/, the log in build/fuzz/<kind><width>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=${FUZZ_OUT:-build/fuzz}
kind=${FUZZ_KIND:-fuzz}

cmake -S . -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELUNK_FUZZ=ON -DPELUNK_TESTS=OFF >/dev/null
cmake --build "$out" -j --target "${kind}32" "${kind}16"

seeds="$out/seeds"
mkdir -p "$seeds"
find tests/golden examples fuzz/seeds -name '*.pas' 2>/dev/null | while read -r src; do
  name=$(echo "$src" | tr '/' '_')
  { cat "$src"; printf '\0'; if [ -f "${src%.pas}.in" ]; then cat "${src%.pas}.in"; fi; } > "$seeds/$name"
done

pids=()
for bits in 32 16; do
  name=$kind$bits
  mkdir -p "$out/corpus-$name" "$out/crashes-$name"
  if [ "$kind" != fuzzgen ]; then extra=("$seeds" -dict=fuzz/pascal.dict); else extra=(); fi
  "$out/fuzz/$name" "$out/corpus-$name" "${extra[@]}" -max_len=8192 -timeout=10 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/crashes-$name/" \
    ${FUZZ_FLAGS:-} > "$out/$name.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for bits in 32 16; do
  echo "$kind$bits:"
  grep -E '^(stat::|Done|==.*ERROR|SUMMARY)' "$out/$kind$bits.log" || true
done
exit $status
