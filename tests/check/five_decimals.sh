#!/bin/bash
# pelunk, but reals are printed with five decimals instead of six.
pelunk=$1; shift
"$pelunk" "$@" | perl -pe 's/(\d\.\d{5})\d/$1/g'
exit "${PIPESTATUS[0]}"
