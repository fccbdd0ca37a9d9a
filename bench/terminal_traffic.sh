#!/usr/bin/env bash
# The native program's traffic with its terminal. It runs in an 80 x 25 tmux pane under strace;
# a reply is typed key by key, questions are answered, a card is shown, and for each the script
# reports the system calls the program made, per step:
#
#   writes  write calls on standard output (the terminal), and their bytes;
#   ioctls  ioctl calls of any kind (terminal settings, window size), and how many of them read
#           the window size (TIOCGWINSZ).
#
#   bench/terminal_traffic.sh PROGRAM [KEYS]
#
# PROGRAM is the native recipe-book; KEYS the number of keys typed and questions answered for
# each figure (20 unless given). Needs tmux and strace. Counts, not times: the figures are the
# same on any machine, and strace slowing the program changes none of them.
set -euo pipefail
program=$(realpath "$1") keys=${2:-20}
work=$(mktemp -d)
socket=terminal-traffic.$$
trace=$work/trace
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=bench/pane.sh
source "$(dirname "$0")/pane.sh"

# counts: "writes bytes ioctls size-reads" in the trace so far.
counts() {
    awk '/ write\(1,/ { n = $NF; if (n ~ /^[0-9]+$/) { w++; b += n } }
         / ioctl\(/ { i++ } /TIOCGWINSZ/ { s++ }
         END { printf "%d %d %d %d\n", w, b, i, s }' "$trace"
}
# report NAME BEFORE AFTER COUNT: the counts per step between two snapshots.
report() {
    local name=$1 count=$4
    read -r w0 b0 i0 s0 <<<"$2"
    read -r w1 b1 i1 s1 <<<"$3"
    awk -v name="$name" -v n="$count" -v w=$((w1 - w0)) -v b=$((b1 - b0)) -v i=$((i1 - i0)) \
        -v s=$((s1 - s0)) 'BEGIN {
        printf "| %s | %.1f | %.1f | %.1f | %.1f |\n", name, w / n, b / n, i / n, s / n }'
}

# add TOTAL BEFORE AFTER: TOTAL with the counts between the two snapshots added.
add() {
    echo "$1 $2 $3" | awk '{ for (f = 1; f <= 4; ++f) printf "%d ", $f + $(f + 8) - $(f + 4); print "" }'
}

q_view="Which recipe ID number would you like to see?  Press 0 to exit."
LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux_ -f /dev/null new-session -d -s bench -x 80 -y 25 \
    -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
    "strace -f -qq -e trace=write,ioctl,poll,ppoll -e signal=none -s 0 -o $trace $program; sleep 60"

wait_bottom "How many recipes do you wish to input?" "?"
for reply in 1 Soup 1 flour 2 cups "Mix."; do
    send -l "$reply"
    send Enter
    sleep 0.3
done
wait_bottom "$q_view" "?"

echo "| Step (per one) | writes | bytes | ioctls | of them size reads |"
echo "|---|---|---|---|---|"
before=$(counts)
for ((k = 0; k < keys; ++k)); do send -l x; done
wait_bottom "$q_view" "? $(printf "%${keys}s" | tr ' ' x)"
report "a character typed at the end of a reply" "$before" "$(counts)" "$keys"
for ((k = 0; k < keys; ++k)); do send BSpace; done
wait_bottom "$q_view" "?"

# step NAME REPLY FIRST: KEYS times, Enter on the typed REPLY, counted until the screen ends with
# the line FIRST, the question and its marker; then REPLY typed again, not counted.
step() {
    local name=$1 reply=$2 first=$3 total="0 0 0 0" before after
    for ((k = 0; k < keys; ++k)); do
        before=$(counts)
        send Enter
        wait_bottom "$first" "$q_view" "?"
        after=$(counts)
        total=$(add "$total" "$before" "$after")
        send -l "$reply"
        wait_bottom "$q_view" "? $reply"
    done
    report "$name" "0 0 0 0" "$total" "$keys"
}

# A number no recipe has: the question comes again.
send -l 5
wait_bottom "$q_view" "? 5"
step "the reply's line end, the question and its marker" 5 "? 5"

send BSpace
send -l 1
wait_bottom "$q_view" "? 1"
step "a card (9 rows), the question and its marker" 1 "$(printf '%064d' 0 | tr 0 -)"
