#!/usr/bin/env bash
# The reader of the program's standard output goes away after 20 bytes. Later writes fail, but
# the program must neither die of SIGPIPE nor stop reading: it answers every remaining question,
# reaches its normal end and exits with status 0.
#
#   closed-output.sh PROGRAM
set -u

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One recipe, then 5000 look-ups of it: megabytes of cards, far more than a pipe holds, so the
# program is still writing when the reader has gone.
{
    printf '1\nPancakes\n1\nflour\n2\ncups\nMix and fry.\n'
    for _ in $(seq 5000); do
        printf '1\n'
    done
    printf '0\n'
} >"$work/input"

"$program" <"$work/input" 2>"$work/stderr" | head -c 20 >"$work/head"
statuses=("${PIPESTATUS[@]}")

failed=0
if [ "${statuses[0]}" -ne 0 ]; then
    echo "exit status ${statuses[0]}, expected 0 (141 is death by SIGPIPE)"
    failed=1
fi
if [ "$(cat "$work/head")" != "How many recipes do " ]; then
    echo "the first 20 bytes differ:"
    od -c "$work/head"
    failed=1
fi
if [ -s "$work/stderr" ]; then
    echo "standard error:"
    head -n 20 "$work/stderr"
fi
exit "$failed"
