#!/bin/bash
# pelunk, but three seconds late on every program: slower than any time pelunk takes, well
# within a case's time limit.
pelunk=$1; shift
sleep 3
exec "$pelunk" "$@"
