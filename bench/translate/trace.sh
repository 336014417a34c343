#!/usr/bin/env bash
# The translation's trace against nesting: for parentheses and begin ... end nested 10 to
# 3999 deep, the best wall time of five runs of --trace=translate into a file, the trace's
# size and its bytes per level. Linear growth shows as a flat last column.
#   bench/translate/trace.sh [program]      default build/dev/pelunk
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${1:-build/dev/pelunk}
[ -x "$program" ] || { echo "no program at $program: build it first (cmake --workflow --preset dev)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gen KIND N > file: N nested parentheses in a writeln, or N nested compound statements.
gen() {
  awk -v kind="$1" -v n="$2" 'BEGIN {
    if (kind == "parentheses") {
      printf "begin\n  writeln("; for (i = 0; i < n; i++) printf "("; printf "7"
      for (i = 0; i < n; i++) printf ")"; print ")"; print "end."
    } else if (kind == "begins") {
      print "begin"; for (i = 0; i < n; i++) printf "begin "; for (i = 0; i < n; i++) printf "end "; print "end."
    }
  }'
}

printf '| nesting | depth | time (ms) | trace (bytes) | bytes per level |\n|---|---:|---:|---:|---:|\n'
for kind in parentheses begins; do
  for n in 10 100 1000 3999; do
    src="$work/$kind-$n.pas"
    gen "$kind" "$n" > "$src"
    best=0
    for _ in 1 2 3 4 5; do
      t0=$(date +%s%N)
      "$program" --trace=translate "$src" < /dev/null > /dev/null 2> "$work/trace" || true
      t1=$(date +%s%N)
      us=$(( (t1 - t0) / 1000 ))
      if [ "$best" -eq 0 ] || [ "$us" -lt "$best" ]; then best=$us; fi
    done
    bytes=$(stat -c %s "$work/trace")
    printf '| %s | %d | %d.%03d | %d | %d |\n' "$kind" "$n" $((best / 1000)) $((best % 1000)) "$bytes" $((bytes / n))
  done
done
