#!/usr/bin/env bash
# The program started in the states that parents, shells and systems leave it in, on a
# pseudo-terminal of the test's own where a terminal is needed: every way out ends it, and
# nothing is lost that it had printed.
#
#   robust.sh TERMINAL_SESSION PROGRAM CASE REFUSING_THREADS
#
# TERMINAL_SESSION is the tests' terminal (terminal_session.cc), REFUSING_THREADS the stand-in
# for pthread_create() that refuses every thread (refusing_threads.cc); each case_NAME function
# below says what it checks. Every wait is bounded: the terminal gives the program 20 s at most.
# shellcheck disable=SC2317  # the cases are called by name, from the last line
set -u
session=$1 program=$2 name=$3 refusing=${4:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cases=$here/cases
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

# run_session [OPTION...] -- COMMAND: the command on the test's terminal, with the program as
# $program, $work/input as $input and the stand-in as $refusing; what the terminal reports goes
# to $work/report, every byte shown to $work/shown.
run_session() {
    local options=()
    while [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    shift
    program="$program" input="$work/input" refusing="$refusing" "$session" --timeout 20 --output "$work/shown" "${options[@]}" \
        -- "$1" >"$work/report" || {
        cat "$work/report"
        fail "the terminal gave up on the program"
        return 1
    }
}

# expect_report LINE...: the terminal's report holds each line.
expect_report() {
    local line
    for line in "$@"; do
        grep -qxF -- "$line" "$work/report" || fail "expected \"$line\", got: $(tr '\n' ' ' <"$work/report")"
    done
}

# expect_shown TEXT...: the terminal was shown each text.
expect_shown() {
    local text
    for text in "$@"; do
        grep -qF -- "$text" "$work/shown" || fail "the terminal never showed \"$text\""
    done
}

# Standard input closed, standard output a terminal (recipe-book <&- in a terminal): the end
# of the input, as for any closed input, so the dialogue runs to its end on empty replies.
case_closed_input_at_a_terminal() {
    # shellcheck disable=SC2016  # expanded by the terminal's shell
    run_session --report '1;1' -- 'TERM=xterm exec "$program" <&-' || return
    expect_report "status 0" "settings kept"
    expect_shown "How many recipes do you wish to input?" "Press any key to exit..."
}

# Standard descriptors closed on every route: each closed one reads as an empty input or takes
# the output, and the program ends with status 0. The piped run with standard input closed prints
# the dialogue of an empty input.
case_closed_descriptors() {
    "$program" <&- >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq 0 ] || fail "standard input closed, output a file: status $status"
    cmp -s "$cases/empty_input.out" "$work/out" ||
        fail "standard input closed: the output is not that of an empty input"
    "$program" <"$cases/example_run.in" >&- 2>&-
    status=$?
    [ "$status" -eq 0 ] || fail "standard output and error closed: status $status"
    "$program" <&- >&- 2>&-
    status=$?
    [ "$status" -eq 0 ] || fail "all three closed: status $status"

    # At a terminal: standard output closed, the terminal the input and error, with the replies
    # typed and a key sent now and then until the closing pause takes one (nothing shows when
    # it comes); the error alone closed; and all three closed.
    local keys=(--wait-keys --type $'0\r0\r')
    for _ in 1 2 3 4 5 6; do keys+=(--sleep 500 --type x); done
    # shellcheck disable=SC2016  # expanded by the terminal's shell
    if run_session "${keys[@]}" -- 'TERM=xterm exec "$program" >&-'; then
        expect_report "status 0" "settings kept"
    fi
    # shellcheck disable=SC2016
    if run_session --report '1;1' --wait-keys --type $'0\r0\r' --wait "Press any key to exit..." \
        --type x -- 'TERM=xterm exec "$program" 2>&-'; then
        expect_report "status 0" "settings kept"
    fi
    # shellcheck disable=SC2016
    if run_session -- 'TERM=xterm exec "$program" <&- >&- 2>&-'; then
        expect_report "status 0" "settings kept"
    fi
}

# Standard input the terminal, standard output a pipe whose reader goes away after 20 bytes:
# the program's next write after the replies typed ends it by SIGPIPE, and the terminal gets its
# settings back. (The pipe and the file as standard input are closed-output.sh's.)
case_reader_gone_at_a_terminal() {
    local keys=(--wait-keys)
    for _ in 1 2 3 4 5 6; do keys+=(--type $'2\r' --sleep 300); done
    # shellcheck disable=SC2016  # expanded by the terminal's shell
    run_session "${keys[@]}" -- \
        'exec bash -c '\''exec "$program" > >(head -c 20 >/dev/null)'\''' || return
    expect_report "signal PIPE" "settings kept"
}

# A terminal that stops reading (a suspended ssh client, a frozen window) while the program
# draws a thousand cards on it: SIGINT, SIGTERM and SIGHUP each end the program by the signal,
# the terminal's settings given back, without the terminal reading again. The terminal gives it
# 10 s in all, 2 s of them before the signal.
case_frozen_terminal_signal() {
    local replies=$'1\rPancakes\r1\rflour\r2\rcups\rMix and fry.\r' signal
    for _ in $(seq 1000); do replies+=$'1\r'; done
    for signal in INT TERM HUP; do
        # shellcheck disable=SC2016  # expanded by the terminal's shell
        run_session --timeout 10 --report '1;1' --wait-keys --type "$replies" --stop-reading \
            --sleep 2000 --signal "$signal" -- 'TERM=xterm exec "$program"' || continue
        expect_report "signal $signal" "settings kept"
    done
}

# The same at the end: standard input a file whose dialogue ends once a thousand cards have been
# drawn, all of them still to be written when the program ends, and the terminal reads nothing
# from the cursor report on. The program ends with status 0 all the same.
case_frozen_terminal_end() {
    {
        printf '1\nPancakes\n1\nflour\n2\ncups\nMix and fry.\n'
        for _ in $(seq 1000); do printf '1\n'; done
        printf '0\n'
    } >"$work/input"
    # shellcheck disable=SC2016  # expanded by the terminal's shell
    run_session --timeout 10 --report '1;1' --wait $'\e[6n' --stop-reading -- \
        'TERM=xterm exec "$program" <"$input"' || return
    expect_report "status 0" "settings kept"
}

# Memory running out: tiny recipes without end, with standard input a pipe and a file, under an
# address-space limit of 8 MB. The program ends with status 1 and the one line
# "recipe-book: out of memory" on standard error; everything it printed before is written out,
# up to the last question's line end. Then the same at a terminal.
# ends: the first 40 bytes of standard input into $work/first, the last 2 into $work/last.
ends() {
    head -c 40 >"$work/first"
    tail -c 2 >"$work/last"
}

case_out_of_memory() {
    local route status
    yes $'a\n0\nb' | head -n 3000000 >"$work/tiny"
    for route in pipe file; do
        if [ "$route" = pipe ]; then
            { printf '2147483647\n' && yes $'a\n0\nb'; } |
                (ulimit -v 8000 && exec "$program" 2>"$work/err") | ends
            status=${PIPESTATUS[1]}
        else
            { printf '2147483647\n' && cat "$work/tiny"; } >"$work/input"
            (ulimit -v 8000 && exec "$program" <"$work/input" 2>"$work/err") | ends
            status=${PIPESTATUS[0]}
        fi
        [ "$status" -eq 1 ] || fail "standard input a $route: exit status $status, expected 1"
        [ "$(cat "$work/err")" = "recipe-book: out of memory" ] ||
            fail "standard input a $route: standard error holds: $(head -c 200 "$work/err")"
        [ "$(od -An -c "$work/first" | tr -d ' \n')" = 'Howmanyrecipesdoyouwishtoinput?\r\n' ] ||
            fail "standard input a $route: the output does not start with the first question"
        [ "$(od -An -c "$work/last" | tr -d ' ')" = '\r\n' ] ||
            fail "standard input a $route: the output does not end with a line end"
    done

    # Standard output the terminal, with its own drawing to write out, under 8 MB: the line
    # comes below the drawing, and the terminal's settings come back.
    { printf '2147483647\n' && cat "$work/tiny"; } >"$work/input"
    # shellcheck disable=SC2016  # expanded by the terminal's shell
    run_session --report '1;1' -- 'ulimit -v 8000 && TERM=xterm exec "$program" <"$input"' ||
        return
    expect_report "status 1" "settings kept"
    expect_shown "Now enter preparation instructions."
    # The last thing shown, escape sequences aside: the line, on a row of its own (the terminal
    # shows its line end as CR LF).
    local last
    last=$(tail -c 100 "$work/shown" | LC_ALL=C sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tail -c 29 |
        od -An -c | tr -d ' \n')
    [ "$last" = '\nrecipe-book:outofmemory\r\n' ] ||
        fail "the line is not the last thing shown, on a row of its own: $last"
}

# No thread to be had, as at a limit of processes: the stand-in refuses each. With standard
# input a file the program asks for none, and prints the example dialogue whole with status 0,
# as it does under the limit of address space (12 MB) that once kept a thread from it. At a
# terminal it asks, and goes on without its relay of signals: a typed dialogue runs to its end,
# and SIGTERM still ends it by the signal with the terminal's settings given back.
case_threads_refused() {
    local status
    LD_PRELOAD=$refusing "$program" <"$cases/example_run.in" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "threads refused, standard input a file: status $status"
    cmp -s "$cases/example_run.out" "$work/out" || fail "threads refused: the output differs"
    [ ! -s "$work/err" ] || fail "a thread was asked for over streams: $(cat "$work/err")"
    (ulimit -v 12000 && exec "$program" <"$cases/example_run.in" >"$work/out" 2>"$work/err")
    status=$?
    [ "$status" -eq 0 ] || fail "under 12 MB of address space: status $status"
    cmp -s "$cases/example_run.out" "$work/out" || fail "under 12 MB: the output differs"

    # shellcheck disable=SC2016  # expanded by the terminal's shell
    if run_session --report '1;1' --wait-keys --type $'0\r0\r' --wait "Press any key to exit..." \
        --type x -- 'LD_PRELOAD=$refusing TERM=xterm exec "$program"'; then
        expect_report "status 0" "settings kept"
        expect_shown "refused"
    fi
    # shellcheck disable=SC2016
    if run_session --report '1;1' --wait-keys --type $'2\r' --wait "Recipe name?" \
        --signal TERM -- 'LD_PRELOAD=$refusing TERM=xterm exec "$program"'; then
        expect_report "signal TERM" "settings kept"
    fi
}

# A terminal that reports its cursor outside the screen (rows and columns of 32,769 to 99,999,
# beyond what a cell holds): the report is taken as the nearest cell of the screen, where the
# program places the cursor before its first question. A report inside the screen needs no
# placement: the program draws on from where the terminal's cursor stands. Standard input
# /dev/null (the program asks through its controlling terminal) and the terminal.
case_cursor_report_outside() {
    local report placement input
    for report in '40000;40000=25;80H' '32769;1=25;1H' '1;99999=1;80H' '5;1='; do
        placement=${report#*=} report=${report%=*}
        for input in null keyboard; do
            # shellcheck disable=SC2016  # expanded by the terminal's shell
            if [ "$input" = null ]; then
                run_session --report "$report" --wait "ow many" -- \
                    'TERM=xterm exec "$program" </dev/null' || continue
            else
                run_session --report "$report" --wait-keys --wait "ow many" --type $'0\r0\r' \
                    --wait "Press any key to exit..." --type x -- 'TERM=xterm exec "$program"' ||
                    continue
            fi
            expect_report "status 0"
            # What comes between the query and the question's first glyph, which is shown
            # with the attribute reset.
            local shown between
            shown=$(cat "$work/shown")
            between=${shown%%$'\e[0mH'*}
            between=${between#*$'\e[6n'}
            if [ -n "$placement" ]; then
                [[ $between == *$'\e['"$placement" ]]
            else
                [[ $between != *H* ]]
            fi || fail "report $report, input $input: the question is placed wrongly:" \
                "$(printf '%s' "$between" | od -An -c | tr -d '\n')"
        done
    done
}

"case_$name"
exit "$failed"
