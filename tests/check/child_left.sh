#!/bin/bash
# pelunk, but it leaves a process running in a session of its own, holding its output; the
# process's id is appended to the file named by the second argument.
pelunk=$1; marks=$2; shift 2
setsid sleep 300 &
echo $! >> "$marks"
exec "$pelunk" "$@"
