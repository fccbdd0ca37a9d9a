#!/usr/bin/env bash
# End of input is not remembered: standard input is a named pipe written by two writers in turn.
# The first sends a recipe count large enough to keep the dialogue going and closes, so the
# program reads an end of file and goes on with empty replies. Once some of those questions have
# shown, a second writer sends three replies of 31; one of them answers an ingredient count, and
# the cap message must follow. A program that stopped reading after the first end of file never
# shows it, and the test fails by timing out.
#
#   input-after-end.sh PROGRAM
set -u

program=$1
limit=${LIMIT:-60}  # seconds for each wait: generous, so that a failure is a clear time-out
work=$(mktemp -d)
cleanup() {
    # The program, and any writer still waiting for a reader that has gone.
    local jobs
    jobs=$(jobs -p)
    if [ -n "$jobs" ]; then
        kill $jobs 2>/dev/null
        wait 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/input" "$work/output"
# The program's shell opens the input first, then the output: the first writer's open meets the
# first, this script's own read end of the output the second.
"$program" <"$work/input" >"$work/output" 2>/dev/null &
printf '2000000000\n' >"$work/input" &
exec 3<"$work/output"

# Reads the program's output until the text has shown COUNT times.
wait_for() {
    local count=$1 text=$2 seen status
    # Counted rather than printed: with its output on /dev/null, grep reads on past -m.
    seen=$(timeout "$limit" grep -c -F -m "$count" "$text" <&3)
    status=$?
    if [ "$status" -eq 124 ]; then
        echo "timed out after ${limit} s waiting for \"$text\""
        return 1
    fi
    if [ "$seen" != "$count" ]; then
        echo "the output ended before \"$text\" showed $count times"
        return 1
    fi
}

wait_for 5 "Recipe name?" || exit 1
printf '31\n31\n31\n' >"$work/input" &
wait_for 1 "Sorry, no more than 30 ingredients are allowed." || exit 1
exit 0
