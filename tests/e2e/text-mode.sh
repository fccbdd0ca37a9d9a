#!/usr/bin/env bash
# Standard input under the Windows C runtime's text mode: what the platform layer reads in blocks
# and translates itself must be, byte for byte, what the runtime's fread gives one byte at a
# time. Both ways of text-mode-check.exe read the same inputs, from a disk file and from a pipe:
# the end-to-end cases' inputs, and inputs that put CR LF, a lone CR, CR CR LF, LF, Ctrl+Z and
# the bytes 0 and 255 at and around every edge of the runtime's 4096-byte reads and of the
# layer's 64 KiB blocks, a CR as the very last byte among them.
#
# A Ctrl+Z ends the input for good, as the runtime's documentation says. Wine's runtime reads on
# past one that is among the last two bytes of one of its 4096-byte reads; so what fread gives
# for the input cut before its first Ctrl+Z is what the layer must give for the whole input.
#
#   text-mode.sh CHECK.exe CASES_DIR WORK_DIR
set -u
check=$1 cases=$2 work=$3
if [ -z "${WINEPREFIX:-}" ]; then
    echo "WINEPREFIX is not set: run this through ctest, which sets up the prefix"
    exit 1
fi
unset DISPLAY WAYLAND_DISPLAY
# wine's own errors kept, for a run that fails.
export WINEDEBUG=-all,err+all
rm -rf "$work" && mkdir -p "$work/in" || exit 1

# filler N: N bytes of short lines ("abcdefg" and LF).
filler() { head -c "$1" < <(yes abcdefg); }

# Each pattern has an input of its own that puts it at every 4096-byte edge up to the seventh
# 64 KiB edge, at an offset from -3 to +3 that changes from edge to edge, so that each offset
# comes at a 64 KiB edge once; a byte 0 follows every third. Ctrl+Z ends the input, so it has
# inputs of its own, one for each edge and offset, and so has a CR at the very end.
patterns=($'\r\n' $'\r' $'\r\r\n' $'\n' $'\r\r' $'\xff' $'\xff\r\n' $'\r\xff')
for j in "${!patterns[@]}"; do
    pattern=${patterns[$j]}
    {
        at=0
        for edge in $(seq 4096 4096 $((7 * 65536))); do
            offset=$((edge / 4096 % 7 - 3))
            filler $((edge + offset - at))
            printf '%s' "$pattern"
            # Byte 0, which a shell variable cannot hold, after every third pattern.
            zero=$((edge / 4096 % 3 == 0))
            [ "$zero" -eq 0 ] || printf '\0'
            at=$((edge + offset + ${#pattern} + zero))
        done
        filler 100
    } > "$work/in/edges.$j"
done
for edge in 4096 65536 131072; do
    for offset in -2 -1 0 1 2; do
        { filler $((edge + offset)); printf '\x1aafter\r\n'; } > "$work/in/ctrl_z.$edge.$offset"
        { filler $((edge + offset - 1)); printf '\r'; } > "$work/in/final_cr.$edge.$offset"
        { filler $((edge + offset - 1)); printf '\r\x1a\r\n'; } > "$work/in/cr_ctrl_z.$edge.$offset"
    done
done
cp "$cases"/*.in "$work/in/"

# run WAY INPUT ROUTE: the bytes the way read, into WORK/out/WAY.ROUTE.NAME, and what wine and
# the program said on standard error beside them, shown when the run fails. wine's standard
# error never goes into a pipe (see run-case.sh).
mkdir -p "$work/out"
run() {
    local way=$1 input=$2 route=$3 out=$work/out/$1.$3.${2##*/} status=0
    if [ "$route" = file ]; then
        wine "$check" "$way" < "$input" > "$out" 2>"$out.err" || status=$?
    else
        cat "$input" | wine "$check" "$way" > "$out" 2>"$out.err" || status=$?
    fi
    if [ "$status" -ne 0 ]; then
        echo "FAIL: text-mode-check.exe $way ended with status $status on ${input##*/} ($route);" \
             "its standard error, then the start of its output:"
        cat "$out.err"
        od -c "$out" | head -n 8
    fi
}

failures=0 past=0
for input in "$work"/in/*; do
    name=${input##*/}
    reference=$input
    marker=$(LC_ALL=C grep -obUa $'\x1a' "$input" | head -n 1)
    if [ -n "$marker" ]; then
        reference=$work/cut.$name
        head -c "${marker%%:*}" "$input" > "$reference"
    fi
    for route in file pipe; do
        run layer "$input" "$route" &
        run fread "$reference" "$route" &
        [ -z "$marker" ] || run fread "$input" "$route" &
    done
    wait
    for route in file pipe; do
        if ! cmp "$work/out/fread.$route.${reference##*/}" "$work/out/layer.$route.$name"; then
            echo "FAIL: $name from a $route: the layer's bytes differ from fread's"
            failures=$((failures + 1))
        fi
        if [ -n "$marker" ] &&
           ! cmp -s "$work/out/fread.$route.$name" "$work/out/layer.$route.$name"; then
            past=$((past + 1))
        fi
    done
done
count=$(find "$work/in" -type f | wc -l)
echo "$count inputs, each from a file and a pipe: $failures differ;" \
     "wine's fread read past the Ctrl+Z in $past"
[ "$failures" -eq 0 ]
