#!/bin/bash
# pelunk, but the empty line after the message of a name is left out.
pelunk=$1; shift
"$pelunk" "$@" | perl -0pe 's/^(identifikator .*)\n\n/$1\n/m'
exit "${PIPESTATUS[0]}"
