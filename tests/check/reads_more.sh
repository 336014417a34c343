#!/bin/bash
# pelunk, but it reads more input than it was given: after the input it invents "7 7 7".
pelunk=$1; shift
{ cat; echo " 7 7 7"; } | "$pelunk" "$@"
