#!/bin/bash
# pelunk, but it fails when its working directory holds anything but prog.pas, and it
# leaves files and folders behind: every run must find the directory as if it were new.
pelunk=$1; shift
[ "$(ls -A)" = "prog.pas" ] || exit 3
mkdir -p left/deeper && echo x > left/deeper/file && echo y > litter && chmod 500 left
exec "$pelunk" "$@"
