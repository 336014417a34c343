#!/bin/bash
# pelunk, but the last line end of its output is left out.
pelunk=$1; shift
"$pelunk" "$@" | perl -0pe 's/\n\z//'
exit "${PIPESTATUS[0]}"
