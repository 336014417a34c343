#!/bin/bash
# pelunk, but a program with downto crashes it.
pelunk=$1; shift
if grep -qi downto "${@: -1}"; then kill -SEGV $$; fi
exec "$pelunk" "$@"
