#!/bin/bash
# pelunk, but without a nesting limit: a source nested past it runs out of stack.
pelunk=$1; shift
if grep -q '((((((((((((((((((((((((((((((((((((((((' "${@: -1}"; then kill -SEGV $$; fi
exec "$pelunk" "$@"
