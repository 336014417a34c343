#!/bin/bash
# pelunk where it decides nothing; a source with CR LF line ends it rejects at its first
# carriage return, as a scanner that takes the carriage return for an unexpected character.
pelunk=$1; shift
if grep -q $'\r' "${@: -1}"; then
    echo "ocekavam begin (radek 1)"
    exit 1
fi
exec "$pelunk" "$@"
