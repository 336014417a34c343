#!/bin/bash
# pelunk, but every diagnostic names the line after the right one.
pelunk=$1; shift
"$pelunk" "$@" | perl -pe 's/\(radek (\d+)\)$/"(radek " . ($1 + 1) . ")"/e'
exit "${PIPESTATUS[0]}"
