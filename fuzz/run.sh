#!/usr/bin/env bash
# Builds the fuzzers in build/fuzz, seeds a corpus per width from the golden sources and the
# examples (source, a NUL, then the case's standard input), and fuzzes both widths at once.
#   fuzz/run.sh [seconds]        default 60; extra libFuzzer flags in FUZZ_FLAGS
# Crashes land in build/fuzz/crashes<width>/, the log in build/fuzz/fuzz<width>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz

cmake -S . -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELUNK_FUZZ=ON -DPELUNK_TESTS=OFF >/dev/null
cmake --build "$out" -j --target fuzz32 fuzz16

seeds="$out/seeds"
mkdir -p "$seeds"
find tests/golden examples fuzz/seeds -name '*.pas' 2>/dev/null | while read -r src; do
  name=$(echo "$src" | tr '/' '_')
  { cat "$src"; printf '\0'; [ -f "${src%.pas}.in" ] && cat "${src%.pas}.in"; } > "$seeds/$name"
done

pids=()
for bits in 32 16; do
  mkdir -p "$out/corpus$bits" "$out/crashes$bits"
  "$out/fuzz/fuzz$bits" "$out/corpus$bits" "$seeds" -dict=fuzz/pascal.dict -max_len=8192 -timeout=10 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/crashes$bits/" \
    ${FUZZ_FLAGS:-} > "$out/fuzz$bits.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for bits in 32 16; do echo "fuzz$bits:"; grep -E '^(stat::|Done|==.*ERROR|SUMMARY)' "$out/fuzz$bits.log" || true; done
exit $status
