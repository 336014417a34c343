#!/bin/sh
# pelunk-check's two goals.
# Speed: pelunk against itself over the corpus and 10000 generated programs, against running
# pelunk twice on each of the same cases from a shell loop (the cases written out by
# --save-cases), both on one core and without bubblewrap; then pelunk-check with more jobs.
# Shrinking: a planted difference (reals printed with five decimals, tests/check/
# five_decimals.sh) in the longest of some generated programs, shrunk: its lines before and
# after, and the time.
#   bench/check.sh BUILD_DIR [COUNT]
set -eu
build=$(realpath "${1:-build/dev}")
count=${2:-10000}
root=$(realpath "$(dirname "$0")/..")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
topics=scanner,declarations,expressions,conditions,if,for,read,write,runtime,limits,diagnostics,programs,generated
check="$build/pelunk-check --only=$topics --count=$count --seed=1 --sandbox=none"

$check --save-cases="$tmp/cases"
cases=$(ls "$tmp/cases" | grep -c '\.pas$')
cat > "$tmp/loop.sh" <<LOOP
for f in $tmp/cases/*.pas; do
    $build/pelunk "\$f" < "\${f%.pas}.in" > /dev/null
    $build/pelunk "\$f" < "\${f%.pas}.in" > /dev/null
done
LOOP
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
loop=$(seconds sh "$tmp/loop.sh" || true)
one=$(seconds $check --jobs=1 -- "$build/pelunk" || true)
echo "speed: $cases cases; shell loop, pelunk twice: $loop s; pelunk-check --jobs=1: $one s" \
     "($(awk -v a="$one" -v b="$loop" 'BEGIN { printf "%.2f", a / b }')x)"
for jobs in 2 4 8; do
    echo "  pelunk-check --jobs=$jobs: $(seconds $check --jobs=$jobs -- "$build/pelunk" || true) s"
done

# The longest program among the first 200 generated that prints a real, where the planted
# difference shows.
best=0; longest=0
for n in $(seq 0 199); do
    f="$tmp/cases/$(printf %06d $((cases - count + n)))"
    lines=$(wc -l < "$f.pas")
    if [ "$lines" -gt "$longest" ] && "$build/pelunk" "$f.pas" < "$f.in" 2>/dev/null | grep -q '[0-9]\.[0-9]\{6\}'; then
        longest=$lines; best=$n
    fi
done
"$build/pelunk-check" --case=generated/$best --count=$((best + 1)) --seed=1 --sandbox=none --shrink-time=30 --json \
    -- "$root/tests/check/five_decimals.sh" "$build/pelunk" > "$tmp/shrink.json" || true
python3 - "$tmp/shrink.json" "generated/$best" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
for f in report["failures"]:
    if f["case"] == sys.argv[2]:
        print("shrink: %s, %d lines -> %d lines in %.2f s (%d runs)" % (f["case"], f["lines_before"], f["lines"], f["shrink_seconds"], f["shrink_runs"]))
        break
else:
    print("shrink: the planted difference did not show in", sys.argv[2])
PY
