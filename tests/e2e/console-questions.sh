#!/usr/bin/env bash
# The console questions that recipe-book.exe asks under wine (GetConsoleMode and GetFileType,
# counted in wine's relay trace, wine's own among them) are as many for a session of 300 recipes
# as for one of 10: a standard input found to be a disk file or a pipe is settled for good.
#
#   console-questions.sh PROGRAM.exe WORK_DIR
set -u
program=$1 work=$2
if [ -z "${WINEPREFIX:-}" ]; then
    echo "WINEPREFIX is not set: run this through ctest, which sets up the prefix"
    exit 1
fi
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$work" && mkdir -p "$work" || exit 1

# session N: N recipes of two ingredients, then two look-ups and 0.
session() {
    local i
    echo "$1"
    for ((i = 1; i <= $1; ++i)); do
        printf 'Recipe %d\n2\nflour\n2\ncups\nsugar\n1\ncup\nMix.\n' "$i"
    done
    printf '1\n2\n0\n'
}

# questions N ROUTE: the console questions of a run on N recipes, standard input a file or a
# pipe. The trace goes to a file: wine's standard error never goes into a pipe (see run-case.sh).
questions() {
    local input=$work/$1.in trace=$work/$1.$2.trace
    [ -f "$input" ] || session "$1" > "$input"
    if [ "$2" = file ]; then
        WINEDEBUG=+relay wine "$program" < "$input" > /dev/null 2> "$trace"
    else
        cat "$input" | WINEDEBUG=+relay wine "$program" > /dev/null 2> "$trace"
    fi || { echo "FAIL: the run on $1 recipes ($2) ended with status $?"; return 1; }
    grep -cE 'Call KERNEL32\.(GetConsoleMode|GetFileType)\(' "$trace"
}

status=0
for route in file pipe; do
    short=$(questions 10 "$route") || exit 1
    long=$(questions 300 "$route") || exit 1
    echo "standard input a $route: $short console questions for 10 recipes, $long for 300"
    [ "$short" -eq "$long" ] || { echo "FAIL: the questions grow with the session"; status=1; }
done
exit $status
