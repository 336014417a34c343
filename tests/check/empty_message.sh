#!/bin/bash
# pelunk, but the message of an empty source is misspelt.
pelunk=$1; shift
"$pelunk" "$@" | perl -pe 's/^prazdny soubor/prazny soubor/'
exit "${PIPESTATUS[0]}"
