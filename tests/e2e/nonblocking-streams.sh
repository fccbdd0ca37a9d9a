#!/usr/bin/env bash
# Standard streams that a parent left non-blocking: nothing may be lost to them. A non-blocking
# pipe has no room (standard output) or nothing yet (standard input) as often as its other end
# is slower than the program; the program must wait as over a blocking pipe.
#
#   nonblocking-streams.sh output NONBLOCKING PROGRAM
#   nonblocking-streams.sh input  NONBLOCKING PROGRAM CASES_DIR
#
# NONBLOCKING is the tests' helper that starts a program with a descriptor set non-blocking.
# output: standard output a pipe whose reader starts 0.5 s late, 1 recipe and 2,000 look-ups:
# the pipe gets every byte that a blocking one gets. input: standard input a pipe whose
# replies come 0.3 s late, twice: the example dialogue as over a blocking pipe.
set -u
mode=$1 nonblocking=$2 program=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect_same() {
    if ! cmp -s "$1" "$2"; then
        echo "the output differs from a blocking pipe's: $(wc -c <"$2") of $(wc -c <"$1") bytes"
        tail -c 200 "$2" | od -c | tail -n 5
        exit 1
    fi
}

case $mode in
output)
    {
        printf '1\r\nPancakes\r\n1\r\nflour\r\n2\r\ncups\r\nMix and fry.\r\n'
        for _ in $(seq 2000); do
            printf '1\r\n'
        done
        printf '0\r\n'
    } >"$work/input"
    "$program" <"$work/input" | cat >"$work/expected"
    "$nonblocking" 1 "$program" <"$work/input" | { sleep 0.5 && cat >"$work/actual"; }
    status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; exit 1; }
    expect_same "$work/expected" "$work/actual"
    ;;
input)
    cases=$4
    {
        sleep 0.3
        head -n 4 "$cases/example_run.in"
        sleep 0.3
        tail -n +5 "$cases/example_run.in"
    } | "$nonblocking" 0 "$program" >"$work/actual"
    status=${PIPESTATUS[1]}
    [ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; exit 1; }
    expect_same "$cases/example_run.out" "$work/actual"
    ;;
*)
    echo "unknown mode: $mode"
    exit 1
    ;;
esac
