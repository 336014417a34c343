#!/bin/bash
# pelunk, but a program with a for loop never ends, and ignores SIGTERM.
pelunk=$1; shift
trap '' TERM
if grep -qiw for "${@: -1}"; then while :; do :; done; fi
exec "$pelunk" "$@"
