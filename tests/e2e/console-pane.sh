#!/usr/bin/env bash
# Runs recipe-book.exe under wine in a tmux pane of its own, with the pane as the console and
# standard input piped, so that the whole dialogue is placed on the screen by the program's
# screen writer. Every input line but the last is piped in; once the program waits for the last
# reply, the pane must show exactly the expected screen (rows and cursor). Then the last line
# goes in and the program must clear the pane and end with exit status 0.
#
#   console-pane.sh PROGRAM.exe INPUT EXPECTED WIDTH HEIGHT
#   console-pane.sh skip REASON
#
# EXPECTED holds the HEIGHT rows of the pane without trailing blanks, then the line
# "cursor X,Y" (0-based, from the pane's top-left cell).
set -u

if [ "$1" = skip ]; then
    echo "skipped: $2"
    exit 77
fi
program=$1 input=$2 expected=$3 width=$4 height=$5

for file in "$program" "$input" "$expected"; do
    if [ ! -f "$file" ]; then
        echo "missing: $file"
        exit 1
    fi
done
if [ -z "${WINEPREFIX:-}" ]; then
    echo "WINEPREFIX is not set: run this through ctest, which sets up the prefix"
    exit 1
fi
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d)
socket="recipe-book-pane-$$"
tmux_() { tmux -L "$socket" "$@"; }
cleanup() {
    exec 3>&- 2>/dev/null
    tmux_ kill-server 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/input"
head -n -1 "$input" >"$work/first-lines"
tail -n 1 "$input" >"$work/last-line"

# The program is the first thing that writes into the fresh pane: wine's console takes the
# terminal as blank, with the cursor at the top-left. wine's standard error goes to a file: a
# wineserver started by the run would inherit a pipe and keep its reader waiting.
cat >"$work/pane" <<EOF
export LANG=C.UTF-8 LC_ALL=C.UTF-8
wine '$program' <'$work/input' 2>'$work/stderr'
echo \$? >'$work/status'
exec sleep 600
EOF
tmux_ -f /dev/null new-session -d -x "$width" -y "$height" "bash '$work/pane'"
exec 3>"$work/input"
cat "$work/first-lines" >&3

# The pane's rows without trailing blanks, every one of them, then the cursor.
screen() {
    tmux_ capture-pane -p -t 0 | sed 's/ *$//' |
        awk -v height="$height" 'NR <= height { print } END { for (; NR < height; NR++) print "" }'
    tmux_ display -p -t 0 'cursor #{cursor_x},#{cursor_y}'
}

# Output only grows until the program waits for the last reply, so the pane is waited for
# until it shows the expectation, or for 30 s.
failed=0
for _ in $(seq 150); do
    screen >"$work/screen"
    cmp -s "$expected" "$work/screen" && break
    sleep 0.2
done
if ! cmp -s "$expected" "$work/screen"; then
    failed=1
    echo "the pane differs from $expected (--- expected, +++ pane):"
    diff -u --label expected --label pane "$expected" "$work/screen" | head -n 80
fi

cat "$work/last-line" >&3
exec 3>&-
for _ in $(seq 150); do
    [ -s "$work/status" ] && break
    sleep 0.2
done
if [ ! -s "$work/status" ]; then
    echo "the program did not end within 30 s of its last reply"
    exit 1
fi
status=$(cat "$work/status")
if [ "$status" -ne 0 ]; then
    echo "exit status $status, expected 0"
    failed=1
fi
screen >"$work/screen"
if [ -n "$(head -n "$height" "$work/screen" | tr -d '\n')" ]; then
    failed=1
    echo "the pane is not cleared at the end:"
    cat "$work/screen"
fi
if [ "$(tail -n 1 "$work/screen")" != "cursor 0,0" ]; then
    failed=1
    echo "the cursor is not at the pane's top-left at the end: $(tail -n 1 "$work/screen")"
fi

exit "$failed"
