#!/bin/sh
# The Node runner (build/web/pelunk.mjs, the WebAssembly core) against the native pelunk of
# the same build on the programs of bench/: hyperfine, paired runs, medians, the outputs
# compared byte for byte. "ratio" is the whole run's; "past start" leaves out what the run
# of tiny.pas takes on each side (start-up, translation, exit); "/ fast" is the Node runner
# against itself with the WebAssembly engine left out (--engine=fast, the runner before it);
# "compile ms" is the compilation to WebAssembly, emitting and the host's (PELUNK_WASM_EXPLAIN).
#   bench/web/node.sh [BUILD_DIR]     (default build/web, from cmake --workflow --preset web)
set -eu
build=$(realpath "${1:-build/web}")
cd "$(dirname "$0")/.."
. ./timing.sh
printf '%-8s %5s %10s %10s %8s %11s %7s %11s\n' program bits native-s node-s ratio "past start" "/ fast" "compile ms"
for entry in tiny:21:32 tiny:21:16 loops:10000:32 series:80000:32 pi:8000000:32 primes:500000:32 output:500000:32; do
    program "$entry"; bits=$rest
    native=$build/pelunk; [ "$bits" = 16 ] && native=$build/pelunk16
    "$native" "$name.pas" < "$tmp/$name.in" > "$tmp/native.out"
    "$build/pelunk$bits-node" "$name.pas" < "$tmp/$name.in" > "$tmp/node.out"
    cmp -s "$tmp/native.out" "$tmp/node.out" || { echo "$name: the outputs differ" >&2; exit 1; }
    timed "$name" 1 7 \
        "$native $name.pas <$tmp/$name.in >/dev/null" \
        "node $build/pelunk.mjs --bits $bits $name.pas <$tmp/$name.in >/dev/null" \
        "node $build/pelunk.mjs --bits $bits --engine=fast $name.pas <$tmp/$name.in >/dev/null"
    compile=$(PELUNK_WASM_EXPLAIN=1 node "$build/pelunk.mjs" --bits "$bits" "$name.pas" <"$tmp/$name.in" 2>&1 >/dev/null |
        awk '/bytes in/ { e = $(NF - 1) } /host compiled/ { h = $(NF - 1) } END { printf "%.2f+%.2f", e, h }')
    set -- $medians
    if [ "$name" = tiny ] && [ "$bits" = 32 ]; then start_native=$1; start_node=$2; fi
    awk -v n="$name" -v w="$bits" -v a="$1" -v b="$2" -v f="$3" -v sa="$start_native" -v sb="$start_node" \
        -v c="$compile" 'BEGIN {
        past = n == "tiny" ? "" : sprintf("%.2f", (b - sb) / (a - sa))
        printf "%-8s %5s %10.4f %10.4f %8.2f %11s %7.2f %11s\n", n, w, a, b, b / a, past, b / f, c }'
done
# Start-up: the tiny program to its result against Node doing nothing, paired in one run.
timed node 2 20 "node -e 0" "node $build/pelunk.mjs tiny.pas <$tmp/tiny.in >/dev/null"
set -- $medians
awk -v a="$1" -v b="$2" 'BEGIN { printf "node -e 0: %.4f s; tiny under Node: %.4f s; start-up ratio %.2f\n", a, b, b / a }'
