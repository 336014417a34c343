#!/bin/bash
# pelunk, but it leaves a process running in a session of its own, holding its output: a
# sleep of as many seconds as the second argument says, which no other process sleeps.
pelunk=$1; marker=$2; shift 2
setsid sleep "$marker" &
exec "$pelunk" "$@"
