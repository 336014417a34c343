#!/bin/bash
# pelunk where it decides nothing; on a source with CR LF line ends its scanner meets each
# carriage return as an unexpected character, as a scanner whose read keeps them does.
pelunk=$1; shift
if grep -q $'\r' "${@: -1}"; then
    sed 's/\r$/\r /' "${@: -1}" > "${@: -1}.cr" && exec "$pelunk" "${@:1:$#-1}" "${@: -1}.cr"
fi
exec "$pelunk" "$@"
