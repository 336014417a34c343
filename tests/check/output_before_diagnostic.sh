#!/bin/bash
# pelunk, but the output 1 just before a diagnostic on its line reads 2.
pelunk=$1; shift
"$pelunk" "$@" | perl -pe 's/^1(deleni nulou)/2$1/'
exit "${PIPESTATUS[0]}"
