#!/usr/bin/env bash
# The reader of the program's standard output goes away after 20 bytes: the program ends at
# once, as a program killed by SIGPIPE (the status 141 a shell shows for it), instead of
# writing on into nothing. Its input never ends (a recipe count beyond any session, then
# look-ups without end), so only that end can end it; a time limit fails the test otherwise.
# Standard input a file and a pipe; the native program and recipe-book.exe under wine, which
# ends with status 141 too.
#
#   closed-output.sh PROGRAM [ARG...]
set -u

program=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '1\nPancakes\n1\nflour\n2\ncups\nMix and fry.\n' >"$work/recipe"
# After the end of a file every reply is empty or 0, which would end the session: a recipe
# count of 2147483647 keeps it asking for recipes, and printing their questions, for good.
printf '2147483647\n' >"$work/endless"

failed=0
check() {
    local route=$1 status=$2
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "standard input $route: the program wrote on for 20 s after its reader had gone"
        failed=1
    elif [ "$status" -ne 141 ]; then
        echo "standard input $route: exit status $status, expected 141 (death by SIGPIPE)"
        failed=1
    fi
    if [ "$(cat "$work/head")" != "How many recipes do " ]; then
        echo "standard input $route: the first 20 bytes differ:"
        od -c "$work/head"
        failed=1
    fi
    if [ -s "$work/stderr" ]; then
        echo "standard input $route: standard error:"
        head -n 20 "$work/stderr"
        failed=1
    fi
}

timeout -k 5 20 "${program[@]}" <"$work/endless" 2>"$work/stderr" | head -c 20 >"$work/head"
check file "${PIPESTATUS[0]}"

{ cat "$work/recipe" && yes 1; } | timeout -k 5 20 "${program[@]}" 2>"$work/stderr" |
    head -c 20 >"$work/head"
check pipe "${PIPESTATUS[1]}"
exit "$failed"
