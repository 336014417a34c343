#!/bin/sh
# Native code against the fast path, the plain loop, the same programs written in C by hand
# with pelunk's semantics (native/*.c, gcc -O2 -ffp-contract=off), Lua 5.4 and LuaJIT:
# hyperfine, paired runs through the shell (whose start it subtracts), medians in seconds.
# Then the output-bound program, the time of translation and code generation of a store
# filled to its 499 instructions (full.pas), and peak resident memory.
#   bench/native.sh BUILD_DIR     (BUILD_DIR configured with -DPELUNK_BENCH=ON)
set -eu
build=$(realpath "${1:-build/perf}")
cd "$(dirname "$0")"
. ./timing.sh
engine=$build/bench/pelunk-engine

# The C peers print exactly what pelunk prints.
for name in loops pi primes series; do
    gcc -O2 -ffp-contract=off -o "$tmp/$name-c" "native/$name.c" -lm
done

printf '%-8s %9s %9s %9s %9s %9s %9s  %s\n' program native fast plain C lua5.4 luajit 'native/C native/luajit'
for entry in loops:10000 pi:8000000 primes:500000 series:80000; do
    program "$entry"
    want=$("$engine" plain "$name.pas" < "$tmp/$name.in")
    got=$("$tmp/$name-c" < "$tmp/$name.in")
    [ "$want" = "$got" ] || { echo "$name: the C peer prints '$got', pelunk '$want'" >&2; exit 1; }
    got=$("$engine" native "$name.pas" < "$tmp/$name.in")
    [ "$want" = "$got" ] || { echo "$name: native code prints '$got', the plain loop '$want'" >&2; exit 1; }
    timed "$name" 1 9 \
        "$engine native $name.pas <$tmp/$name.in >/dev/null" \
        "$engine fast $name.pas <$tmp/$name.in >/dev/null" \
        "$tmp/$name-c <$tmp/$name.in >/dev/null" \
        "lua5.4 $name.lua <$tmp/$name.in >/dev/null" \
        "luajit $name.lua <$tmp/$name.in >/dev/null"
    others=$medians
    timed "$name-plain" 0 3 "$engine plain $name.pas <$tmp/$name.in >/dev/null"
    set -- $others $medians
    awk -v n="$name" -v a="$1" -v f="$2" -v c="$3" -v l="$4" -v j="$5" -v p="$6" 'BEGIN {
        printf "%-8s %9.4f %9.4f %9.3f %9.4f %9.4f %9.4f  %8.2f %8.2f\n", n, a, f, p, c, l, j, a / c, a / j }'
done

# Output-bound: native code against the fast path.
program output:500000
timed output 1 9 \
    "$engine native output.pas <$tmp/output.in >/dev/null" \
    "$engine fast output.pas <$tmp/output.in >/dev/null"
set -- $medians
awk -v a="$1" -v f="$2" 'BEGIN { printf "output   native %.4f s, fast %.4f s, native/fast %.3f\n", a, f, a / f }'

# Translation, decode and code generation of a full store, in the process itself.
for bits in "" 16; do
    printf 'full.pas pelunk%s: ' "$bits"
    "$build/bench/pelunk$bits-native" full.pas 2>&1
done

# Peak resident memory of pelunk (native code where it applies) on each program.
printf 'peak KiB:'
for entry in loops:10000 pi:8000000 primes:500000 series:80000 output:500000 tiny:21; do
    program "$entry"
    rss=$(/usr/bin/time -f %M "$build/pelunk" "$name.pas" <"$tmp/$name.in" 2>&1 >/dev/null | tail -1)
    printf ' %s %s' "$name" "$rss"
done
echo
