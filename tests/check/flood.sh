#!/bin/bash
# pelunk, but a program that writes a line end prints without end.
pelunk=$1; shift
if grep -qi writeln "${@: -1}"; then exec yes; fi
exec "$pelunk" "$@"
