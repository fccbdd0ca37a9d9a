#!/usr/bin/env bash
# Runs the program once with a case's input on standard input and checks that it writes exactly
# the expected bytes to standard output and ends with exit status 0.
#
#   run-case.sh native PROGRAM INPUT EXPECTED ACTUAL [ARG...]
#   run-case.sh wine   PROGRAM.exe INPUT EXPECTED ACTUAL [ARG...]
#   run-case.sh skip   REASON
#
# ACTUAL receives the program's output and is kept for inspection. "skip" prints the reason and
# exits with 77, which the test reports as skipped.
set -u

mode=$1
if [ "$mode" = skip ]; then
    echo "skipped: $2"
    exit 77
fi
program=$2 input=$3 expected=$4 actual=$5
shift 5

for file in "$program" "$input" "$expected"; do
    if [ ! -f "$file" ]; then
        echo "missing: $file"
        exit 1
    fi
done

case $mode in
native)
    "$program" "$@" <"$input" >"$actual"
    status=$?
    ;;
wine)
    if [ -z "${WINEPREFIX:-}" ]; then
        echo "WINEPREFIX is not set: run this through ctest, which sets up the prefix"
        exit 1
    fi
    unset DISPLAY WAYLAND_DISPLAY
    # wine's standard error never goes into a pipe: a wineserver started by this run would
    # inherit it and keep the reader waiting until it exits.
    wine "$program" "$@" <"$input" >"$actual" 2>/dev/null
    status=$?
    ;;
*)
    echo "unknown mode: $mode"
    exit 1
    ;;
esac

failed=0
if [ "$status" -ne 0 ]; then
    echo "exit status $status, expected 0"
    failed=1
fi

if ! cmp -s "$expected" "$actual"; then
    failed=1
    echo "standard output differs from $expected"
    echo "first differing bytes (offset, expected, actual; octal):"
    cmp -l "$expected" "$actual" 2>&1 | head -n 5
    # One row per output line, every byte visible: \r for CR, octal for the rest, $ at LF.
    echo "line by line (--- expected, +++ actual):"
    diff -u --label expected --label actual \
        <(LC_ALL=C sed -n 'l 0' "$expected") <(LC_ALL=C sed -n 'l 0' "$actual") | head -n 60
fi

exit "$failed"
