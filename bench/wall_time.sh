#!/bin/sh
# Wall time of pelunk against Lua 5.4 on the same work (hyperfine, paired runs, medians),
# the time to result of the tiny program against Free Pascal's compile-and-run, and the
# peak resident memory of pelunk on each program (/usr/bin/time).
#   bench/wall_time.sh BUILD_DIR
set -eu
build=$(realpath "${1:-build/perf}")
cd "$(dirname "$0")"
. ./timing.sh
printf '%-8s %12s %12s %8s %10s\n' program pelunk-s lua-s ratio peak-KiB
for entry in loops:10000 pi:8000000 primes:500000 output:500000; do
    program "$entry"
    timed "$name" 1 7 "$build/pelunk $name.pas <$tmp/$name.in >/dev/null" "lua5.4 $name.lua <$tmp/$name.in >/dev/null"
    set -- $medians
    rss=$(/usr/bin/time -f %M "$build/pelunk" "$name.pas" <"$tmp/$name.in" 2>&1 >/dev/null | tail -1)
    awk -v n="$name" -v a="$1" -v b="$2" -v r="$rss" 'BEGIN { printf "%-8s %12.4f %12.4f %8.3f %10d\n", n, a, b, a / b, r }'
done
program tiny:21
timed tiny 3 30 "$build/pelunk tiny.pas <$tmp/tiny.in >/dev/null"
tiny=$medians
timed fpc 1 5 "fpc -FU$tmp -o$tmp/tiny tiny.pp >/dev/null && $tmp/tiny <$tmp/tiny.in >/dev/null"
rss=$(/usr/bin/time -f %M "$build/pelunk" tiny.pas <"$tmp/tiny.in" 2>&1 >/dev/null | tail -1)
awk -v a="$tiny" -v b="$medians" -v r="$rss" \
    'BEGIN { printf "%-8s %12.4f %12.4f %8.4f %10d   (against fpc compile-and-run)\n", "tiny", a, b, a / b, r }'
