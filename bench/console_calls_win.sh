#!/usr/bin/env bash
# recipe-book.exe's calls of the console under wine, as terminal_traffic.sh counts the native
# program's system calls. The .exe runs in an 80 x 25 tmux pane, where wine's console draws it,
# with wine's relay trace on; a reply is typed key by key, questions are answered, a card is
# shown, and for each step the script reports the console functions of kernel32 that the
# program itself called (those whose return address lies in the .exe), per step, beside the
# calls of the key wait's polling every 25 ms, which go on while nothing is typed and are
# reported per poll and left out of the steps.
#
#   bench/console_calls_win.sh PROGRAM.exe [KEYS]
#
# PROGRAM.exe is the 64-bit or the 32-bit build; KEYS the number of keys typed and questions
# answered for each figure (20 unless given). Needs wine, tmux and the MinGW-w64 objdump of the
# build's processor. Runs in WINEPREFIX, or in a prefix of its own made for the run. Counts,
# not times: the relay trace slows the program and changes none of them.
set -euo pipefail
exe=$(realpath "$1") keys=${2:-20}
work=$(mktemp -d)
socket=console-calls.$$
trace=$work/trace
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; [ -z "${KEEP_TRACE:-}" ] || cp "$trace" "$KEEP_TRACE"; rm -rf "$work"' EXIT

# The .exe's own addresses: calls returning there are the program's, not wine's or the C
# runtime's.
headers=$(x86_64-w64-mingw32-objdump -p "$exe" 2>/dev/null || i686-w64-mingw32-objdump -p "$exe")
base=$(awk '/^ImageBase/ { print $2 }' <<<"$headers")
size=$(awk '/^SizeOfImage/ { print $2 }' <<<"$headers")
end=$(printf '%x' $((0x$base + 0x$size)))

export WINEPREFIX=${WINEPREFIX:-$work/prefix} WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# The prefix made before the pane starts, so that its set-up lines stay out of it.
wine cmd.exe /c exit 0 > /dev/null 2>&1

pane_settle=0.5  # the console of wine draws late
# shellcheck source=bench/pane.sh
source "$(dirname "$0")/pane.sh"

functions=(GetConsoleMode SetConsoleMode GetConsoleScreenBufferInfo GetConsoleCursorInfo
           SetConsoleCursorInfo SetConsoleCursorPosition WriteConsoleOutputA
           ScrollConsoleScreenBufferA FillConsoleOutputAttribute FillConsoleOutputCharacterA
           SetConsoleWindowInfo PeekConsoleInputA ReadConsoleInputA GetFileType WriteFile Sleep)

# counts: the program's calls of each function so far, in the order of functions: those of the
# thread that installs the program's control handler, its main thread (wine's console, a program
# of its own, has its .exe at the same address).
counts() {
    awk -v base="$base" -v end="$end" -v names="${functions[*]}" '
        function padded(hex) { hex = tolower(hex); while (length(hex) < 16) hex = "0" hex
                               return hex }
        BEGIN { n = split(names, name, " "); lo = padded(base); hi = padded(end) }
        /:Call KERNEL32\./ {
            call = $0; sub(/.*:Call KERNEL32\./, "", call); sub(/\(.*/, "", call)
            ret = $0; sub(/.* ret=/, "", ret)
            ret = padded(ret)
            if (ret < lo || ret >= hi) next
            thread = substr($0, 1, index($0, ":"))
            if (main == "" && call == "SetConsoleCtrlHandler") main = thread
            if (thread == main) count[call]++
        }
        END { for (i = 1; i <= n; ++i) printf "%d ", count[name[i]]; print "" }' "$trace"
}

# per BEFORE AFTER COUNT [POLL]: the calls per step between two snapshots, with the calls of the
# polls between them (POLL, the calls of one poll, times the Sleep calls) left out.
per() {
    awk -v a="$1" -v b="$2" -v n="$3" -v poll="${4:-}" -v names="${functions[*]}" 'BEGIN {
        k = split(names, name, " "); split(a, x, " "); split(b, y, " "); split(poll, p, " ")
        polls = y[k] - x[k]
        for (i = 1; i <= k; ++i) printf "%g ", (y[i] - x[i] - polls * p[i]) / n
        print "" }'
}

# show NAME FIGURES: a row of the table, the calls in all and each function that has any.
show() {
    awk -v step="$1" -v f="$2" -v names="${functions[*]}" 'BEGIN {
        k = split(names, name, " "); split(f, v, " "); total = 0; list = ""
        for (i = 1; i <= k; ++i) {
            if (name[i] == "Sleep") continue
            v[i] = v[i] < 0.05 && v[i] > -0.05 ? 0 : v[i]
            if (v[i] == 0) continue
            total += v[i]; list = list (list == "" ? "" : ", ") sprintf("%s %.1f", name[i], v[i])
        }
        printf "| %s | %.1f | %s |\n", step, total, list }'
}

q_view="Which recipe ID number would you like to see?  Press 0 to exit."
LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux_ -f /dev/null new-session -d -s bench -x 80 -y 25 \
    -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 -e "WINEPREFIX=$WINEPREFIX" \
    -e "WINEDLLOVERRIDES=$WINEDLLOVERRIDES" \
    "WINEDEBUG=+relay wine $exe 2> $trace; sleep 60"

wait_bottom "How many recipes do you wish to input?" "?"
for reply in 1 Soup 1 flour 2 cups "Mix."; do
    send -l "$reply"
    send Enter
    sleep 0.5
done
wait_bottom "$q_view" "?"

# The polls alone, while nothing is typed: the calls of one, per Sleep.
before=$(counts)
sleep 3
poll=$(per "$before" "$(counts)" 1)
sleeps=$(awk '{ print $NF }' <<<"$poll")
poll=$(per "$before" "$(counts)" "$sleeps")

echo "| Step (per one) | console calls | of them |"
echo "|---|---|---|"
show "a poll of the key wait (every 25 ms while nothing is typed)" "$poll"
before=$(counts)
for ((k = 0; k < keys; ++k)); do send -l x; done
wait_bottom "$q_view" "? $(printf "%${keys}s" | tr ' ' x)"
show "a character typed at the end of a reply" "$(per "$before" "$(counts)" "$keys" "$poll")"
for ((k = 0; k < keys; ++k)); do send BSpace; done
wait_bottom "$q_view" "?"

# step NAME REPLY FIRST: KEYS times, Enter on the typed REPLY, counted until the screen ends with
# the line FIRST, the question and its marker; then REPLY typed again, not counted.
step() {
    local name=$1 reply=$2 first=$3 total="" before after figures
    for ((k = 0; k < keys; ++k)); do
        before=$(counts)
        send Enter
        wait_bottom "$first" "$q_view" "?"
        figures=$(per "$before" "$(counts)" 1 "$poll")
        total=$(awk -v a="$total" -v b="$figures" 'BEGIN {
            n = split(b, y, " "); split(a, x, " ")
            for (i = 1; i <= n; ++i) printf "%g ", x[i] + y[i]; print "" }')
        send -l "$reply"
        wait_bottom "$q_view" "? $reply"
    done
    show "$name" "$(per "" "$total" "$keys")"
}

# A number no recipe has: the question comes again.
send -l 5
wait_bottom "$q_view" "? 5"
step "the reply's line end, the question and its marker" 5 "? 5"

send BSpace
send -l 1
wait_bottom "$q_view" "? 1"
step "a card (9 rows), the question and its marker" 1 "$(printf '%064d' 0 | tr 0 -)"
