#!/bin/bash
# pelunk16, but an integer result past 32767 is held at 32767 instead of wrapping.
pelunk=$1; shift
"$pelunk" "$@" | perl -pe 's/^-32768$/32767/'
exit "${PIPESTATUS[0]}"
