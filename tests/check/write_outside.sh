#!/bin/bash
# pelunk, but it first writes a file into the folder named by the second argument.
pelunk=$1; outside=$2; shift 2
echo escaped > "$outside/escaped" 2>/dev/null
exec "$pelunk" "$@"
