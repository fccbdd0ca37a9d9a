# The program in a terminal: a pane of a private tmux server, driven by keys and read back as
# text. Sourced by run.sh; every function fails the test (exit 1) when what it waits for does
# not come.
#
# The program is the first thing that writes into a fresh pane of the given size, with
# LANG and LC_ALL set to C.UTF-8. Its standard input is the pane's keyboard, a file, or a pipe
# that the test feeds; its standard error goes to a log file, never to the pane. A runner shell
# in the pane records its exit status and keeps the pane open, writing nothing.
# shellcheck shell=bash

# How long a wait for the screen or for the exit may take before the test fails. Generous:
# the first output of a wine process can take seconds on a busy machine.
console_timeout=${CONSOLE_TIMEOUT:-30}

console_tmux=""        # the tmux program
console_work=""        # this run's directory: logs, the status file, captured screens
console_socket=""      # the private tmux server's socket name
console_socket_path="" # and the file of that socket, which the server leaves behind
console_input_fd=""    # the write end of the pane's piped standard input, when fed by the test
console_pane_pid=""    # the pane's first process, which leads the process group of the program
console_pane_tty=""    # the pane's terminal device
console_echo_off=""    # set once the pane's terminal no longer echoes typed keys
console_program=()     # the command that starts the program in the pane
console_width=0 console_height=0

fail() {
    echo "FAILED: $*"
    exit 1
}

# console_init TMUX WORK_DIR PROGRAM [ARG...]: the program's command for console_start; empties
# WORK_DIR and arranges the teardown for every way out.
console_init() {
    console_tmux=$1 console_work=$2
    shift 2
    console_program=("$@")
    rm -rf "$console_work"
    mkdir -p "$console_work" || fail "cannot create $console_work"
    console_socket="recipe-book-e2e.$$.$RANDOM"
    trap console_teardown EXIT
    trap 'exit 1' INT TERM HUP
}

console_teardown() {
    if [ -n "$console_input_fd" ]; then
        exec {console_input_fd}>&-
        console_input_fd=""
    fi
    "$console_tmux" -L "$console_socket" kill-server >/dev/null 2>&1
    # The pane's processes get SIGHUP from that, but a program still starting up may outlive
    # it: end whatever is left of the pane's process group.
    if [ -n "$console_pane_pid" ]; then
        kill -KILL -- "-$console_pane_pid" 2>/dev/null
    fi
    if [ -n "$console_socket_path" ]; then
        rm -f "$console_socket_path"
    fi
}

tmux_() {
    "$console_tmux" -L "$console_socket" "$@"
}

# console_start WIDTH HEIGHT INPUT
# Starts the program in a fresh WIDTH x HEIGHT pane. INPUT is "keyboard" (standard input is the
# pane), "pipe" (a pipe that console_feed_file writes into) or a file that standard input reads.
console_start() {
    console_width=$1 console_height=$2
    local input=$3 piped=""
    if [ "$input" = pipe ]; then
        mkfifo "$console_work/input" || fail "cannot create the input pipe"
        input=$console_work/input piped=yes
    fi

    local command
    printf -v command '%q ' bash "$(dirname "${BASH_SOURCE[0]}")/runner.sh" \
        "$console_work/status" "$console_work/stderr.log" "$input" "${console_program[@]}"
    # No configuration file: only the server's defaults count. The server keeps this
    # environment, so the program sees it too.
    LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux_ -f /dev/null new-session -d -s e2e \
        -x "$console_width" -y "$console_height" \
        -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 "$command" ||
        fail "tmux could not start the pane"

    console_socket_path=$(tmux_ display -p '#{socket_path}')
    console_pane_pid=$(tmux_ display -p '#{pane_pid}')
    console_pane_tty=$(tmux_ display -p '#{pane_tty}')
    local size
    size=$(tmux_ display -p '#{pane_width}x#{pane_height}')
    [ "$size" = "${console_width}x${console_height}" ] ||
        fail "the pane is $size, not ${console_width}x${console_height}"

    if [ -n "$piped" ]; then
        # Opened for reading and writing, so this never waits for the reader; opened after
        # the server started, so the server does not hold it and the program sees the end of
        # the input when the test closes it.
        exec {console_input_fd}<>"$console_work/input"
        console_wait_for "the pane's runner to open its piped input" \
            test -e "$console_work/status.input-open"
    fi
}

# console_start_recorded WIDTH HEIGHT INPUT: console_start, with every byte the program writes to
# the pane recorded in the file console_output as it comes, from the first byte on: the program
# starts once the recording runs.
console_output=""
console_start_recorded() {
    local program=("${console_program[@]}") gate=$console_work/recording
    console_output=$console_work/output.raw
    # shellcheck disable=SC2016  # expanded by the pane's shell
    console_program=(bash -c 'until [ -e "$0" ]; do sleep 0.01; done; exec "$@"' "$gate"
        "${program[@]}")
    console_start "$@"
    console_program=("${program[@]}")
    tmux_ pipe-pane -O -t e2e "cat >$(printf %q "$console_output")" ||
        fail "tmux could not record the pane"
    touch "$gate"
}

# console_feed_file FILE: writes the bytes of FILE into the piped standard input.
console_feed_file() {
    [ -n "$console_input_fd" ] || fail "console_feed_file needs the input \"pipe\""
    cat "$1" >&"$console_input_fd"
}

# console_close_input: the program's next read after the fed bytes finds the end of the input.
console_close_input() {
    exec {console_input_fd}>&-
    console_input_fd=""
}

# The pane's terminal echoes what is typed until the program switches the echo off, which can
# come a little after its first output: a key sent before that would show twice.
console_terminal_ready() {
    stty -F "$console_pane_tty" -a 2>/dev/null | grep -q -w -- -echo
}

# console_send SEND-KEYS-ARGUMENT...: one tmux send-keys, once the terminal no longer echoes, and
# a short pause after it, which keeps an escape sequence apart from the key after it: read
# together they would make one Alt key.
console_send() {
    if [ -z "$console_echo_off" ]; then
        console_wait_for "the terminal's echo to be switched off" console_terminal_ready
        console_echo_off=yes
    fi
    tmux_ send-keys -t e2e "$@" || fail "send-keys $*"
    sleep 0.05
}

# console_keys KEY...: sends each tmux key name (Enter, BSpace, Left, C-c, ...) as a key press
# of its own.
console_keys() {
    local key
    for key in "$@"; do
        console_send "$key"
    done
}

# console_type TEXT: types TEXT literally, one key per character.
console_type() {
    console_send -l "$1"
}

# Home and End as the terminal sequences ESC [ H and ESC [ F, which wine reads as those keys.
console_home() {
    console_send -H 1b 5b 48
}
console_end() {
    console_send -H 1b 5b 46
}

# console_text: the pane's rows that hold anything, up to the last such row, without trailing
# blanks (a blank pane gives nothing).
console_text() {
    tmux_ capture-pane -p -t e2e |
        LC_ALL=C awk '{ sub(/[ \t]+$/, ""); row[NR] = $0; if ($0 != "") last = NR }
                      END { for (i = 1; i <= last; i++) print row[i] }'
}

# console_cursor: the cursor's cell as "x,y", both counted from 0.
console_cursor() {
    tmux_ display -p -t e2e '#{cursor_x},#{cursor_y}'
}

# console_screen: the whole pane as the expected screens hold it: every row without its
# trailing blanks, then the line "cursor X,Y".
console_screen() {
    tmux_ capture-pane -p -t e2e |
        LC_ALL=C awk -v height="$console_height" '{ sub(/[ \t]+$/, "") } NR <= height { print }
                      END { for (; NR < height; NR++) print "" }'
    echo "cursor $(console_cursor)"
}

# console_wait_for DESCRIPTION COMMAND...: runs COMMAND every 100 ms until it succeeds; fails the
# test with DESCRIPTION and the screen when console_timeout seconds pass first.
console_wait_for() {
    local description=$1
    shift
    local deadline=$((SECONDS + console_timeout))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "the screen:"
            console_screen | sed 's/^/| /'
            fail "waited ${console_timeout}s for $description"
        fi
        sleep 0.1
    done
}

console_bottom_is() {
    local expected actual
    expected=$(printf '%s\n' "$@")
    actual=$(console_text | tail -n "$#")
    [ "$actual" = "$expected" ]
}

# console_wait_bottom LINE...: waits until the last rows of the screen that hold anything are
# exactly these lines (a reply marker alone is the line "?": trailing blanks do not count).
console_wait_bottom() {
    console_wait_for "the screen to end with: $(printf '[%s] ' "$@")" console_bottom_is "$@"
}

# console_wait_prompt QUESTION: waits until QUESTION and the reply marker below it end the screen.
console_wait_prompt() {
    console_wait_bottom "$1" "?"
}

# console_answer QUESTION TEXT: answers QUESTION with TEXT and Enter once the echo shows.
console_answer() {
    console_wait_prompt "$1"
    console_type "$2"
    console_wait_bottom "? $2"
    console_keys Enter
}

console_screen_is() {
    console_screen >"$console_work/screen.actual"
    cmp -s "$1" "$console_work/screen.actual"
}

# console_expect_screen EXPECTED_FILE: waits until the screen (console_screen) is exactly the
# file, byte for byte; on time-out shows the difference. The last screen read stays in the work
# directory.
console_expect_screen() {
    local expected=$1
    [ -f "$expected" ] || fail "missing: $expected"
    local deadline=$((SECONDS + console_timeout))
    until console_screen_is "$expected"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "the screen differs from $expected (--- expected, +++ actual):"
            diff -u --label expected --label actual "$expected" "$console_work/screen.actual"
            fail "the screen never became $expected"
        fi
        sleep 0.1
    done
}

# console_expect_blank: waits until no cell of the pane shows anything and the cursor stands on
# the top-left cell.
console_expect_blank() {
    local row
    {
        for ((row = 0; row < console_height; row++)); do echo; done
        echo "cursor 0,0"
    } >"$console_work/screen.blank"
    console_expect_screen "$console_work/screen.blank"
}

console_has_ended() {
    [ -f "$console_work/status" ]
}

# console_expect_running SECONDS: the program is still running after waiting SECONDS. A fixed
# wait is the only way to see that something does not happen; it cannot make a sound program
# fail.
console_expect_running() {
    sleep "$1"
    if console_has_ended; then
        fail "the program ended (status $(cat "$console_work/status")) while it should wait"
    fi
}

# console_wait_exit: waits until the program has ended and puts its exit status in
# console_status.
console_wait_exit() {
    console_wait_for "the program to end" console_has_ended
    console_status=$(cat "$console_work/status")
}

# console_signal SIGNAL: sends SIGNAL to the program alone.
console_signal() {
    kill -s "$1" "$(cat "$console_work/status.pid")" || fail "cannot send SIG$1 to the program"
}

# console_expect_settings_kept: once the program has ended, the pane's terminal has the settings
# it had before the program started.
console_expect_settings_kept() {
    console_wait_exit
    cmp -s "$console_work/status.terminal-before" "$console_work/status.terminal-after" ||
        fail "the terminal's settings changed: $(cat "$console_work/status.terminal-before")" \
            "before, $(cat "$console_work/status.terminal-after") after"
}

# console_expect_status STATUS: waits until the program has ended with exit status STATUS.
console_expect_status() {
    console_wait_exit
    [ "$console_status" = "$1" ] || fail "exit status $console_status, expected $1"
}
