#!/bin/bash
# pelunk, but the message of a name declared twice has one letter wrong.
pelunk=$1; shift
"$pelunk" "$@" | perl -pe 's/: druha deklarace$/: druha deklarase/'
exit "${PIPESTATUS[0]}"
