#!/usr/bin/env bash
# The first process of a test's pane: runs the program, then records its exit status and keeps
# the pane open. It writes nothing into the pane itself.
#
#   runner.sh STATUS_FILE ERROR_LOG INPUT PROGRAM [ARG...]
#
# INPUT "keyboard" leaves standard input on the pane; anything else is a file or pipe to read.
# Beside STATUS_FILE go the program's process id (.pid), the pane terminal's settings before
# and after the program (.terminal-before, .terminal-after, as stty -g prints them), a mark that
# INPUT is open (.input-open), and this shell's own messages (.runner.log).
set -u

status_file=$1 error_log=$2 input=$3
shift 3

# Ctrl+C in the pane reaches the whole foreground process group. A handler (not an ignored
# signal, which the program would inherit) lets this shell outlive it to record the status.
trap : INT

terminal=$(tty)
stty -g >"$status_file.terminal-before"
# This shell's own messages (bash reports a program killed by SIGKILL, as wine's processes may
# end, with a line of its own) go to a log beside the status, never to the pane.
exec 2>"$status_file.runner.log"
if [ "$input" != keyboard ]; then
    exec <"$input"
    # A pipe the test feeds loses whatever is written into it before its reader has it open:
    # the test waits for this mark before it writes.
    : >"$status_file.input-open"
fi
(
    printf '%s\n' "$BASHPID" >"$status_file.pid"
    exec "$@" 2>"$error_log"
)
status=$?
stty -g <"$terminal" >"$status_file.terminal-after"
printf '%s\n' "$status" >"$status_file.part"
mv "$status_file.part" "$status_file"
exec sleep infinity
