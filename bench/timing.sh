# Sourced by the timing benches, in bench/ (after `build` is set and the script has gone
# there): a scratch folder removed at the end ($tmp), and the two steps of each timed row.
#   . ./timing.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# program ENTRY: ENTRY is NAME:N[:REST]; sets name, n and rest, and writes N as the input
# of NAME to $tmp/NAME.in.
program() {
    name=${1%%:*}; n=${1#*:}; rest=
    case $n in *:*) rest=${n#*:}; n=${n%%:*} ;; esac
    echo "$n" > "$tmp/$name.in"
}

# timed LABEL WARMUP RUNS COMMAND...: the commands run alternately under hyperfine; sets
# medians to their median times in seconds, in the order given. What hyperfine says goes
# to the screen only when it fails.
timed() {
    label=$1; warmup=$2; runs=$3; shift 3
    hyperfine --warmup "$warmup" --runs "$runs" --export-json "$tmp/$label.json" "$@" >/dev/null \
        2>"$tmp/hyperfine.log" || { cat "$tmp/hyperfine.log" >&2; exit 1; }
    medians=$(sed -n 's/.*"median": *\([0-9.e-]*\).*/\1/p' "$tmp/$label.json")
}
