#!/bin/sh
# Host instructions per executed pelunk instruction: each program is run at two input
# sizes under callgrind (pelunk) and through pelunk-count (the number of instructions the
# plain loop executes); the figure is the difference in host instructions divided by the
# difference in pelunk instructions, so translation, start-up and exit drop out.
#   bench/per_instruction.sh BUILD_DIR     (BUILD_DIR configured with -DPELUNK_BENCH=ON)
set -eu
build=${1:-build/perf}
here=$(dirname "$0")
host() {  # host instructions of one run of pelunk on $1 with input $2
    out=$(mktemp)
    echo "$2" | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/pelunk" "$1" 2>"$out" >/dev/null
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out"
    rm -f "$out"
}
guest() {  # pelunk instructions the run executes
    echo "$2" | "$build/bench/pelunk-count" "$1" 2>&1 >/dev/null
}
printf '%-8s %14s %14s %8s\n' program host-diff pelunk-diff ratio
for entry in loops:20:40 pi:200000:400000 primes:20000:40000 output:20000:40000; do
    name=${entry%%:*}; rest=${entry#*:}; small=${rest%%:*}; large=${rest#*:}
    src="$here/$name.pas"
    h1=$(host "$src" "$small"); h2=$(host "$src" "$large")
    g1=$(guest "$src" "$small"); g2=$(guest "$src" "$large")
    awk -v n="$name" -v h=$((h2 - h1)) -v g=$((g2 - g1)) 'BEGIN { printf "%-8s %14d %14d %8.2f\n", n, h, g, h / g }'
done
