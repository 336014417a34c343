#!/bin/bash
# pelunk, but the 40th line of its output ends with a carriage return before its line end.
pelunk=$1; shift
"$pelunk" "$@" | perl -pe 's/\n/\r\n/ if $. == 40'
exit "${PIPESTATUS[0]}"
