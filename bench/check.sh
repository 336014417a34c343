#!/bin/sh
# pelunk-check's two goals.
# Speed: pelunk against itself over the corpus and COUNT generated programs, against running
# pelunk twice on each of the same cases from a shell loop (the cases written out by
# --save-cases), both on one core, RUNS pairs, A and B in turn, the median of the ratios:
# once without isolation (--sandbox=none against the plain loop), once with bubblewrap
# (--sandbox=bwrap against a loop that runs the second pelunk under the same bubblewrap
# command line, on the first BWRAP_COUNT generated programs); then pelunk-check with more jobs.
# Shrinking: a planted difference (reals printed with five decimals, bench/pelunk-planted,
# a build of pelunk) in a 60-line program made of generated statements (check_long.py), and
# in the longest generated program that pelunk runs to its end printing a real: lines
# before and after, and the time.
#   bench/check.sh BUILD_DIR [COUNT]      (BUILD_DIR configured with -DPELUNK_BENCH=ON)
set -eu
build=$(realpath "${1:-build/dev}")
count=${2:-10000}
runs=${RUNS:-3}
bwcount=${BWRAP_COUNT:-2000}
root=$(realpath "$(dirname "$0")/..")
planted=$build/bench/pelunk-planted
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
topics=scanner,declarations,expressions,conditions,if,for,read,write,runtime,limits,diagnostics,programs,generated
check="$build/pelunk-check --only=$topics --seed=1"

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
# pair NAME A B: RUNS pairs of A and B in turn; the median times and the median ratio.
pair() {
    name=$1; a=$2; b=$3
    : > "$tmp/pairs"
    for _ in $(seq "$runs"); do echo "$(seconds sh -c "$a" || true) $(seconds sh -c "$b" || true)" >> "$tmp/pairs"; done
    python3 - "$tmp/pairs" "$name" <<'PY'
import statistics, sys
pairs = [tuple(map(float, l.split())) for l in open(sys.argv[1])]
med = lambda xs: statistics.median(xs)
print("%s: loop %.1f s, pelunk-check %.1f s, ratio %.2f (median of %d pairs)" % (sys.argv[2],
      med([a for a, b in pairs]), med([b for a, b in pairs]), med([b / a for a, b in pairs]), len(pairs)))
PY
}
loop() {  # loop CASES-FOLDER WRAP: pelunk twice on each case, the second time under WRAP
    cat <<LOOP
for f in $1/*.pas; do
    $build/pelunk "\$f" < "\${f%.pas}.in" > /dev/null
    $2 $build/pelunk "\$f" < "\${f%.pas}.in" > /dev/null
done
LOOP
}

$check --count="$count" --save-cases="$tmp/cases"
cases=$(ls "$tmp/cases" | grep -c '\.pas$')
loop "$tmp/cases" "" > "$tmp/loop.sh"
pair "speed, $cases cases, --sandbox=none" "sh $tmp/loop.sh" "$check --count=$count --sandbox=none --jobs=1 -- $build/pelunk"

if "$build/pelunk-check" --sandbox=bwrap --only=programs --count=0 -- "$build/pelunk" > /dev/null 2>&1; then
    $check --count="$bwcount" --save-cases="$tmp/bwcases"
    bw="/usr/bin/bwrap --ro-bind / / --dev /dev --proc /proc --bind $tmp $tmp --chdir $tmp --unshare-net --unshare-pid --unshare-ipc --unshare-uts --die-with-parent --new-session --"
    loop "$tmp/bwcases" "$bw" > "$tmp/bwloop.sh"
    pair "speed, $(ls "$tmp/bwcases" | grep -c '\.pas$') cases, --sandbox=bwrap" "sh $tmp/bwloop.sh" \
        "$check --count=$bwcount --sandbox=bwrap --jobs=1 -- $build/pelunk"
else
    echo "speed, --sandbox=bwrap: bubblewrap does not run here"
fi
for jobs in 2 4 8; do
    echo "  pelunk-check --sandbox=none --jobs=$jobs: $(seconds $check --count="$count" --sandbox=none --jobs=$jobs -- "$build/pelunk" || true) s"
done

report() {  # report JSON CASE
    python3 - "$1" "$2" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
for f in report["failures"]:
    if f["case"] == sys.argv[2]:
        print("shrink: %s, %d lines -> %d lines in %.2f s (%d runs)" % (f["case"], f["lines_before"], f["lines"], f["shrink_seconds"], f["shrink_runs"]))
        break
else:
    print("shrink: the planted difference did not show in", sys.argv[2])
PY
}
first=$((cases - count))
mkdir -p "$tmp/corpus/programs"
python3 "$root/bench/check_long.py" "$tmp/cases" "$first" "$build/pelunk" "$tmp/corpus/programs/long.pas" > /dev/null ||
    echo "shrink: no 60-line program made of these generated statements"
: > "$tmp/corpus/programs/long.in"
for sandbox in none auto; do
    "$build/pelunk-check" --corpus="$tmp/corpus" --only=programs --sandbox=$sandbox --json -- "$planted" > "$tmp/long.json" || true
    echo "--sandbox=$sandbox: $(report "$tmp/long.json" corpus/programs/long.pas)"
done

# The longest generated program among the first 1000 that pelunk runs to its end, printing a
# real: the generator's programs fit the store of 499 instructions, so they stay under 60 lines.
best=0; longest=0
for n in $(seq 0 999); do
    f="$tmp/cases/$(printf %06d $((first + n)))"
    lines=$(wc -l < "$f.pas")
    if [ "$lines" -gt "$longest" ] && "$build/pelunk" "$f.pas" < "$f.in" 2>/dev/null | grep -q '[0-9]\.[0-9]\{6\}'; then
        longest=$lines; best=$n
    fi
done
"$build/pelunk-check" --case=generated/$best --count=$((best + 1)) --seed=1 --sandbox=none --json -- "$planted" > "$tmp/shrink.json" || true
echo "--sandbox=none: $(report "$tmp/shrink.json" generated/$best)"
