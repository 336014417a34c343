#!/bin/bash
# pelunk, but a run stops with a message of its own where a value printed is an infinity or NaN.
pelunk=$1; shift
"$pelunk" "$@" | perl -ne 'if (/^-?(inf|nan)/) { print "overflow\n"; exit 7 } print'
statuses=("${PIPESTATUS[@]}")
[ "${statuses[1]}" = 7 ] && exit 2
exit "${statuses[0]}"
