#!/bin/sh
# Wall time of pelunk against Lua 5.4 on the same work (hyperfine, paired runs, medians),
# the time to result of the tiny program against Free Pascal's compile-and-run, and the
# peak resident memory of pelunk on each program (/usr/bin/time).
#   bench/wall_time.sh BUILD_DIR
set -eu
build=$(realpath "${1:-build/perf}")
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
median() { sed -n 's/.*"median": *\([0-9.e-]*\).*/\1/p' "$1"; }
printf '%-8s %12s %12s %8s %10s\n' program pelunk-s lua-s ratio peak-KiB
for entry in loops:10000 pi:8000000 primes:500000 output:500000; do
    name=${entry%%:*}; n=${entry#*:}
    echo "$n" > "$tmp/$name.in"
    hyperfine --warmup 1 --runs 7 --export-json "$tmp/$name.json" \
        "$build/pelunk $name.pas <$tmp/$name.in >/dev/null" "lua5.4 $name.lua <$tmp/$name.in >/dev/null" >/dev/null
    set -- $(median "$tmp/$name.json")
    rss=$(/usr/bin/time -f %M "$build/pelunk" "$name.pas" <"$tmp/$name.in" 2>&1 >/dev/null | tail -1)
    awk -v n="$name" -v a="$1" -v b="$2" -v r="$rss" 'BEGIN { printf "%-8s %12.4f %12.4f %8.3f %10d\n", n, a, b, a / b, r }'
done
echo 21 > "$tmp/tiny.in"
hyperfine --warmup 3 --runs 30 --export-json "$tmp/tiny.json" \
    "$build/pelunk tiny.pas <$tmp/tiny.in >/dev/null" >/dev/null
hyperfine --warmup 1 --runs 5 --export-json "$tmp/fpc.json" \
    "fpc -FU$tmp -o$tmp/tiny tiny.pp >/dev/null && $tmp/tiny <$tmp/tiny.in >/dev/null" >/dev/null
rss=$(/usr/bin/time -f %M "$build/pelunk" tiny.pas <"$tmp/tiny.in" 2>&1 >/dev/null | tail -1)
awk -v a="$(median "$tmp/tiny.json")" -v b="$(median "$tmp/fpc.json")" -v r="$rss" \
    'BEGIN { printf "%-8s %12.4f %12.4f %8.4f %10d   (against fpc compile-and-run)\n", "tiny", a, b, a / b, r }'
