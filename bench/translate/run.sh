#!/usr/bin/env bash
# Translation time against source size: for each kind of source, sizes 10^3 to 10^6, the
# best wall time of five runs and the time per unit. Linear growth shows as a flat last
# column. Sources are generated into a temporary directory; none emits more than a few
# instructions, so every run measures the translation (and at most a trivial run).
#   bench/translate/run.sh [program]      default build/dev/pelunk
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${1:-build/dev/pelunk}
[ -x "$program" ] || { echo "no program at $program: build it first (cmake --workflow --preset dev)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gen KIND N > file: the source of one kind with N units.
gen() {
  awk -v kind="$1" -v n="$2" 'BEGIN {
    if (kind == "declarations") {          # var a0, a1, ...: integer;
      printf "var "; for (i = 0; i < n; i++) printf "%sa%d", (i ? ", " : ""), i
      print ": integer;"; print "begin end."
    } else if (kind == "sections") {       # var a0: real; var a1: real; ...
      for (i = 0; i < n; i++) printf "var a%d: real;\n", i
      print "begin end."
    } else if (kind == "empty-statements") {
      printf "begin "; for (i = 0; i < n; i++) printf ";"; print " end."
    } else if (kind == "identifier") {     # one identifier of n characters, used twice
      id = ""; for (i = 0; i < n; i++) id = id "x"
      printf "var %s: integer;\nbegin %s := 1 end.\n", id, id
    } else if (kind == "string") {         # one string literal of n characters
      s = ""; for (i = 0; i < n; i++) s = s "s"
      printf "begin write(\x27%s\x27) end.\n", s
    } else if (kind == "comments") {
      printf "begin\n"; for (i = 0; i < n; i++) print "{ a comment } (* and another *)"; print "end."
    } else if (kind == "integer-digits") { # one literal of n digits (it wraps; nothing checks)
      printf "begin write("; for (i = 0; i < n; i++) printf "7"; print ") end."
    }
  }'
}

# best-of-five wall time in microseconds
timeIt() {
  local best=0 t0 t1 us
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$program" "$1" < /dev/null > /dev/null || true
    t1=$(date +%s%N)
    us=$(( (t1 - t0) / 1000 ))
    if [ "$best" -eq 0 ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}

printf '| source | units | bytes | time (ms) | ns per unit |\n|---|---:|---:|---:|---:|\n'
for kind in declarations sections empty-statements identifier string comments integer-digits; do
  for n in 1000 10000 100000 1000000; do
    src="$work/$kind-$n.pas"
    gen "$kind" "$n" > "$src"
    us=$(timeIt "$src")
    printf '| %s | %d | %d | %d.%03d | %d |\n' "$kind" "$n" "$(stat -c %s "$src")" \
      $((us / 1000)) $((us % 1000)) $((us * 1000 / n))
  done
done
