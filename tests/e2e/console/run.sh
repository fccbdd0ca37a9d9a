#!/usr/bin/env bash
# Runs one scenario of the program in a terminal (a tmux pane); see scenarios.sh.
#
#   run.sh TMUX WORK_DIR SCENARIO [SCENARIO_ARG...] -- PROGRAM [ARG...]
#   run.sh skip REASON
#
# PROGRAM [ARG...] is the command that starts the program in the pane, for example
# "wine recipe-book.exe". WORK_DIR keeps what the run leaves for inspection: the last screen
# read (screen.actual) and the program's standard error (stderr.log). "skip" prints the reason
# and exits with 77, which the test reports as skipped.
set -u

if [ "$1" = skip ]; then
    echo "skipped: $2"
    exit 77
fi

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/harness.sh"
source "$here/scenarios.sh"

tmux=$1 work=$2 scenario=$3
shift 3
scenario_args=()
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
    scenario_args+=("$1")
    shift
done
if [ "$#" -lt 2 ]; then
    echo "usage: run.sh TMUX WORK_DIR SCENARIO [SCENARIO_ARG...] -- PROGRAM [ARG...]"
    exit 1
fi
shift
if ! declare -F "scenario_$scenario" >/dev/null; then
    echo "unknown scenario: $scenario"
    exit 1
fi

# Console programs only: no window, whatever the caller's desktop. The test's own tmux server
# owes nothing to a tmux session the tests may have been started from.
unset DISPLAY WAYLAND_DISPLAY TMUX

console_init "$tmux" "$work" "$@"
"scenario_$scenario" "${scenario_args[@]}"
echo "passed: $scenario"
