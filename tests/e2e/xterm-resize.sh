#!/usr/bin/env bash
# The program in a real xterm on a virtual X display, typed at by real key events, with the
# window made taller and shorter while a card is shown. xterm keeps scrollback: made taller, it
# pulls scrolled-off rows in at the top and pushes the old screen down, which a terminal without
# scrollback (tmux) never does. Whatever the terminal does, the program's rows show, and every
# row below its cursor is blank.
#
#   xterm-resize.sh WORK_DIR PROGRAM [ARG...]
#
# Reports itself skipped (status 77) where Xvfb, xterm or xdotool is missing. The screen is read
# back by xterm's own print action, bound to a key that the program never sees.
set -uo pipefail
work=$1
shift
limit=${LIMIT:-30}  # seconds for each wait

missing=()
for tool in Xvfb:xvfb xterm:xterm xdotool:xdotool; do
    command -v "${tool%%:*}" > /dev/null || missing+=("${tool%%:*} (package ${tool#*:})")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "skipped: not found: ${missing[*]}"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work"
pids=()
cleanup() {
    [ "${#pids[@]}" -gt 0 ] && kill "${pids[@]}" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    [ -f "$work/screen" ] && sed 's/^/| /' "$work/screen"
    exit 1
}

# A display of its own: Xvfb picks a free number and says which. Without -noreset, the server
# resets whenever its last client leaves, as each xdotool search below does: an xterm that
# connects during a reset finds no display.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
IFS= read -r -t "$limit" display <&"$displayfd" || fail "Xvfb gave no display in ${limit}s"
export DISPLAY=:$display

printf -v program '%q ' "$@"
XTERM_PRINT=$work/print xterm -geometry 60x8+0+0 -fa Mono -fs 10 \
    -xrm 'XTerm*printerCommand: cat > "$XTERM_PRINT"' -xrm 'XTerm*printAttributes: 0' \
    -xrm 'XTerm*VT100.translations: #override <Key>F12: print()' \
    -e env TERM=xterm LANG=C.UTF-8 LC_ALL=C.UTF-8 bash -c \
    "$program 2>\"$work/stderr.log\"; echo \$? > \"$work/status\"; exec sleep 1000" &
pids+=($!)

# The keys go to the window that has the focus: with no window manager, it is given once the
# window is shown, and it stays there wherever the pointer goes. A loaded machine (the fuzzers
# of the sanitizer build beside) can take long to show it: three times the usual wait.
window=""
for _ in $(seq $((limit * 30))); do
    window=$(xdotool search --onlyvisible --class xterm 2>/dev/null | head -n 1)
    [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null && break
    window=""
    sleep 0.1
done
if [ -z "$window" ]; then
    sed 's/^/Xvfb: /' "$work/xvfb.log"
    fail "no xterm window to type into in $((limit * 3))s on display :$display"
fi

# screen: the terminal's rows as xterm prints them, trailing blanks removed.
screen() {
    rm -f "$work/print"
    xdotool key F12
    for _ in $(seq 50); do
        [ -s "$work/print" ] && break
        sleep 0.02
    done
    sed 's/ *$//' "$work/print" 2> /dev/null > "$work/screen"
}

# expect_screen ROW...: waits until the terminal shows exactly these rows, blank ones too.
expect_screen() {
    local deadline=$((SECONDS + limit))
    printf '%s\n' "$@" > "$work/expected"
    until screen && cmp -s "$work/screen" "$work/expected"; do
        [ "$SECONDS" -lt "$deadline" ] || {
            echo "expected:"
            sed 's/^/| /' "$work/expected"
            fail "the screen differs after ${limit}s"
        }
        sleep 0.2
    done
}

# reply TEXT: types the text and Enter, key by key, once the program asks.
last_line() { screen && grep . "$work/screen" | tail -n 1; }
reply() {
    local deadline=$((SECONDS + limit))
    until [ "$(last_line)" = "?" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no reply marker after ${limit}s"
        sleep 0.1
    done
    xdotool type --delay 30 "$1"
    xdotool key Return
}

for text in 1 Soup 2 Water 1 l Salt 2 g Boil 1; do reply "$text"; done
dashes=$(printf '%060d' 0 | tr 0 -)
card_end=("" "Boil" "" "$dashes" "----" "Which recipe ID number would you like to see?  Press 0 to ex"
    "it." "?")
expect_screen "${card_end[@]}"

# Taller: xterm pulls the rows that scrolled off back in above; the program's rows are drawn
# from the top again and what xterm pushed down below them is blanked.
xdotool windowsize --usehints "$window" 60 20
expect_screen "${card_end[@]}" "" "" "" "" "" "" "" "" "" "" "" ""
# Shorter: the rows around the cursor.
xdotool windowsize --usehints "$window" 60 5
expect_screen "$dashes" "----" "Which recipe ID number would you like to see?  Press 0 to ex" \
    "it." "?"
# And taller again: the program's rows, then blank ones.
xdotool windowsize --usehints "$window" 60 12
expect_screen "${card_end[@]}" "" "" "" ""

# The dialogue goes on below: 0 ends it, a key ends the pause, and the screen is cleared.
# The pause takes a key pressed once it is shown, not one typed ahead.
reply 0
deadline=$((SECONDS + limit))
until [ "$(last_line)" = "Press any key to exit..." ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no closing line after ${limit}s"
    sleep 0.1
done
xdotool key x
deadline=$((SECONDS + limit))
until [ -s "$work/status" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end in ${limit}s"
    sleep 0.1
done
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
[ ! -s "$work/stderr.log" ] || fail "standard error: $(cat "$work/stderr.log")"
echo "xterm made taller and shorter shows the program's rows and blank rows below"
