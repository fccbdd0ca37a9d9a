# The tmux pane the terminal benchmarks type into, sourced by terminal_traffic.sh and
# console_calls_win.sh. Needs $socket, the private server's name; the pane is the session
# "bench". $pane_settle is how long a step is given, once its screen has come, for anything it
# still sends (0.3 s unless set).
# shellcheck shell=bash

tmux_() { tmux -L "$socket" "$@"; }
send() {
    tmux_ send-keys -t bench "$@"
    sleep 0.05
}
bottom() { tmux_ capture-pane -p -t bench | sed 's/ *$//' | grep -v '^$' | tail -n "$1"; }
# wait_bottom LINE...: until the last rows that hold anything are these lines.
wait_bottom() {
    local expected
    expected=$(printf '%s\n' "$@")
    for ((i = 0; i < 300; ++i)); do
        [ "$(bottom "$#")" = "$expected" ] && { sleep "${pane_settle:-0.3}"; return; }
        sleep 0.1
    done
    echo "the screen never ended with: $*" >&2
    bottom 5 >&2
    exit 1
}
