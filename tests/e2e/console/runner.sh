#!/usr/bin/env bash
# The first process of a test's pane: runs the program, then records its exit status and keeps
# the pane open. It writes nothing into the pane itself.
#
#   runner.sh STATUS_FILE ERROR_LOG INPUT PROGRAM [ARG...]
#
# INPUT "keyboard" leaves standard input on the pane; anything else is a file or pipe to read.
set -u

status_file=$1 error_log=$2 input=$3
shift 3

# Ctrl+C in the pane reaches the whole foreground process group. A handler (not an ignored
# signal, which the program would inherit) lets this shell outlive it to record the status.
trap : INT

if [ "$input" != keyboard ]; then
    exec <"$input"
fi
"$@" 2>"$error_log"
status=$?
printf '%s\n' "$status" >"$status_file.part"
mv "$status_file.part" "$status_file"
exec sleep infinity
