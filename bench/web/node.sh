#!/bin/sh
# The Node runner (build/web/pelunk.mjs, the WebAssembly core) against the native pelunk of
# the same build on the programs of bench/: hyperfine, paired runs, medians, the outputs
# compared byte for byte. "ratio" is the whole run's; "past start" leaves out what the run
# of tiny.pas takes on each side (start-up, translation, exit).
#   bench/web/node.sh [BUILD_DIR]     (default build/web, from cmake --workflow --preset web)
set -eu
build=$(realpath "${1:-build/web}")
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
median() { sed -n 's/.*"median": *\([0-9.e-]*\).*/\1/p' "$1"; }
printf '%-8s %5s %10s %10s %8s %11s\n' program bits native-s node-s ratio "past start"
for entry in tiny:21:32 tiny:21:16 loops:10000:32 pi:8000000:32 primes:500000:32 output:500000:32; do
    name=${entry%%:*}; rest=${entry#*:}; n=${rest%%:*}; bits=${rest#*:}
    native=$build/pelunk; [ "$bits" = 16 ] && native=$build/pelunk16
    echo "$n" > "$tmp/$name.in"
    "$native" "$name.pas" < "$tmp/$name.in" > "$tmp/native.out"
    "$build/pelunk$bits-node" "$name.pas" < "$tmp/$name.in" > "$tmp/node.out"
    cmp -s "$tmp/native.out" "$tmp/node.out" || { echo "$name: the outputs differ" >&2; exit 1; }
    hyperfine --warmup 1 --runs 7 --export-json "$tmp/$name.json" \
        "$native $name.pas <$tmp/$name.in >/dev/null" \
        "node $build/pelunk.mjs --bits $bits $name.pas <$tmp/$name.in >/dev/null" >/dev/null 2>&1
    set -- $(median "$tmp/$name.json")
    if [ "$name" = tiny ] && [ "$bits" = 32 ]; then start_native=$1; start_node=$2; fi
    awk -v n="$name" -v w="$bits" -v a="$1" -v b="$2" -v sa="$start_native" -v sb="$start_node" 'BEGIN {
        past = n == "tiny" ? "" : sprintf("%.2f", (b - sb) / (a - sa))
        printf "%-8s %5s %10.4f %10.4f %8.2f %11s\n", n, w, a, b, b / a, past }'
done
# Start-up: the tiny program to its result against Node doing nothing, paired in one run.
hyperfine --warmup 2 --runs 20 --export-json "$tmp/node.json" "node -e 0" \
    "node $build/pelunk.mjs tiny.pas <$tmp/tiny.in >/dev/null" >/dev/null 2>&1
set -- $(median "$tmp/node.json")
awk -v a="$1" -v b="$2" 'BEGIN { printf "node -e 0: %.4f s; tiny under Node: %.4f s; start-up ratio %.2f\n", a, b, b / a }'
