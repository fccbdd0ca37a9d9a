# The scenarios of the program in a terminal. Each scenario_NAME function passes or fails the
# test; the program's command was given to console_init. Sourced by run.sh after harness.sh.
#
# An expected screen holds every row of the pane without its trailing blanks, then the line
# "cursor X,Y" (counted from 0, from the pane's top-left cell). Like a person at the keyboard, a
# scenario types a reply only once its question and the reply marker are on the screen.
# shellcheck shell=bash disable=SC2154  # console_work, console_status come from harness.sh

screens=$(dirname "${BASH_SOURCE[0]}")/screens

q_recipes="How many recipes do you wish to input?"
q_name="Recipe name?"
q_count="How many ingredients in the ingredients list?"
q_ingredient="What is the ingredient?"
q_amount="How much of the ingredient?  Do not include the units indicator."
q_units="What measurement units is this ingredient measured in?"
q_instructions="Now enter preparation instructions.  Do not press Enter until you're done."
q_view="Which recipe ID number would you like to see?  Press 0 to exit."
closing="Press any key to exit..."

# scenario_pane INPUT EXPECTED END WIDTH HEIGHT: standard input piped, standard output the pane,
# so that the program prints the whole dialogue onto the screen itself. Every line of INPUT but
# the last goes in; once the program waits for the last reply, the pane must be EXPECTED. After
# the last line the program has no key to wait for: it ends with status 0 and leaves the pane as
# END, the dialogue and the closing line.
scenario_pane() {
    local input=$1 expected=$2 end=$3
    console_start "$4" "$5" pipe
    head -n -1 "$input" >"$console_work/first-lines"
    tail -n 1 "$input" >"$console_work/last-line"
    console_feed_file "$console_work/first-lines"
    console_expect_screen "$expected"
    console_feed_file "$console_work/last-line"
    console_close_input
    console_expect_status 0
    console_expect_screen "$end"
}

# The end with standard input the keyboard: the program waits at the closing line until a key
# comes, then clears the pane and ends with status 0. With an expected screen the screen at the
# closing line is checked too: the questions and the replies typed behind their markers.
end_after_key() {
    local expected=$1
    console_start 80 25 keyboard
    console_answer "$q_recipes" 0
    console_answer "$q_view" 0
    console_wait_bottom "$closing"
    if [ -n "$expected" ]; then
        console_expect_screen "$expected"
    fi
    console_expect_running 1
    console_keys x
    console_expect_status 0
    console_expect_blank
}

scenario_key_wait_end() {
    end_after_key ""
}

scenario_typed_end() {
    end_after_key "$screens/typed_end.txt"
}

# typed_example WIDTH HEIGHT: the example dialogue typed key by key: one recipe with one
# ingredient, one look-up. The screen after the card shows each question, the marker with the
# reply typed behind it, the echo lines and the card, and the cursor after the last marker.
typed_example() {
    local width=$1 height=$2
    console_start "$width" "$height" keyboard
    console_answer "$q_recipes" 1
    console_answer "$q_name" Pancakes
    console_answer "$q_count" 1
    console_answer "$q_ingredient" flour
    console_answer "$q_amount" 2
    console_answer "$q_units" cups
    console_answer "$q_instructions" "Mix and fry."
    console_answer "$q_view" 1
    console_expect_screen "$screens/typed_example.${width}x${height}.txt"
}

# In a pane of 30 rows the whole dialogue fits.
scenario_typed_example_100x30() {
    typed_example 100 30
}

# In a pane of 25 rows it does not: its first rows have scrolled away.
scenario_typed_example_80x25() {
    typed_example 80 25
}

# Replies edited with the editing keys before Enter; the card shows what the edits left.
scenario_typed_edit_keys() {
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1

    console_wait_prompt "$q_name"
    console_type "Pamcakes!"
    console_keys BSpace Left Left Left Left Left BSpace # "Pa|cakes"
    console_type n                                      # "Pan|cakes"
    console_home
    console_keys DC # "|ancakes"
    console_type P  # "P|ancakes"
    console_keys Right Right Right Right Right Right DC # "Pancake|"
    console_home
    console_end
    console_type " stack"
    console_wait_bottom "? Pancake stack"
    console_keys Enter

    console_answer "$q_count" 1
    # Characters of the upper half of the code page, typed as the terminal's UTF-8.
    console_answer "$q_ingredient" "crème fraîche"
    console_answer "$q_amount" 2
    console_answer "$q_units" spoons

    console_wait_prompt "$q_instructions"
    console_type "Mixfry."
    console_keys Left Left Left Left Tab # "Mix" and 5 blanks to line position 8
    console_wait_bottom "? Mix     fry."
    console_keys Enter

    console_answer "$q_view" 1
    console_expect_screen "$screens/typed_edit_keys.txt"
}

# A reply longer than the pane is wide wraps onto the next row and is edited across the row
# boundary: text put in front of it pushes the whole rest along both rows, Down moves one pane
# width further into the line, and Backspace there pulls the rest back across the boundary.
scenario_typed_long_reply() {
    local typed="toast two slices of bread until golden then spread them thinly with butter and"
    typed+=" hhoney and serve."
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1
    console_answer "$q_name" Toast
    console_answer "$q_count" 0
    console_wait_prompt "$q_instructions"
    console_type "$typed"
    console_wait_bottom "? ${typed:0:78}" "${typed:78}"
    console_home
    console_type "Now "
    console_keys Down BSpace End
    console_wait_bottom \
        "? Now toast two slices of bread until golden then spread them thinly with butter" \
        " and honey and serve."
    console_keys Enter
    console_answer "$q_view" 1
    console_expect_screen "$screens/typed_long_reply.txt"
}

# scenario_typed_ctrl_c AFTER_END: Ctrl+C in the middle of a reply ends the process at once: no
# closing line, no clearing, the screen stays as it was, with the cursor as the screen AFTER_END
# has it. (Wine reports exit status 0 for it, a terminal 130; neither is checked.)
scenario_typed_ctrl_c() {
    local after_end=$1
    console_start 80 25 keyboard
    console_answer "$q_recipes" 2
    console_answer "$q_name" Pancakes
    console_wait_prompt "$q_count"
    console_type 3
    console_expect_screen "$screens/typed_ctrl_c.txt"
    console_keys C-c
    console_wait_exit
    echo "exit status after Ctrl+C: $console_status"
    console_expect_screen "$screens/$after_end"
}

# A check program instead of the recipe book: it runs in the pane's console, ends with status 0
# when it finds nothing wrong, and says what it found on its standard error.
scenario_self_check() {
    console_start 80 25 keyboard
    console_wait_exit
    [ "$console_status" = 0 ] ||
        fail "the check ended with status $console_status: $(cat "$console_work/stderr.log")"
}

# The native program only: what wine's console cannot show, and the terminal handed back.

# Esc clears the reply typed so far (wine cannot deliver Esc from a terminal); Ctrl+Z is a key
# that the line editor passes over, as on Windows, and suspends nothing.
scenario_typed_escape() {
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1
    console_wait_prompt "$q_name"
    console_type "Wrong name"
    console_wait_bottom "? Wrong name"
    console_keys Escape
    console_wait_bottom "?"
    console_type "Pan"
    console_keys C-z
    console_type "cakes"
    console_wait_bottom "? Pancakes"
    console_keys Enter
    console_answer "$q_count" 0
    console_answer "$q_instructions" "Fry."
    console_answer "$q_view" 1
    console_wait_prompt "$q_view"
    console_text | grep -q -x "Pancakes" || fail "the card does not show the name Pancakes"
    console_answer "$q_view" 0
    console_wait_bottom "$closing"
    console_keys x
    console_expect_status 0
    console_expect_settings_kept
}

# settings_after_signal SIGNAL STATUS: SIGNAL ends the program in the middle of a reply with exit
# status STATUS (the signal's own), the terminal's settings are given back, and the cursor shows.
# INT comes as Ctrl+C from the keyboard; the others are sent to the program.
scenario_settings_after_signal() {
    local signal=$1 status=$2
    console_start 80 25 keyboard
    console_answer "$q_recipes" 2
    console_wait_prompt "$q_name"
    console_type "Pan"
    console_wait_bottom "? Pan"
    if [ "$signal" = INT ]; then
        console_keys C-c
    else
        console_signal "$signal"
    fi
    console_expect_status "$status"
    console_expect_settings_kept
    [ "$(tmux_ display -p -t e2e '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden"
}

# The pane goes away under the program: the program ends (by SIGHUP) rather than run on
# without its terminal.
scenario_pane_killed() {
    console_start 80 25 keyboard
    console_answer "$q_recipes" 2
    console_wait_prompt "$q_name"
    local program
    program=$(cat "$console_work/status.pid")
    tmux_ kill-pane -t e2e
    console_wait_for "the program to end with its pane" eval "! kill -0 $program 2>/dev/null"
}

# pane_with_control_bytes INPUT EXPECTED END: the piped pane case of INPUT, whose replies hold
# escape sequences and other control bytes. They show as their glyphs and drive nothing: the pane
# keeps its title, its screen and its modes.
scenario_pane_with_control_bytes() {
    local input=$1 expected=$2 end=$3
    console_start 80 25 pipe
    local title
    title=$(tmux_ display -p -t e2e '#{pane_title}')
    head -n -1 "$input" >"$console_work/first-lines"
    tail -n 1 "$input" >"$console_work/last-line"
    console_feed_file "$console_work/first-lines"
    console_expect_screen "$expected"
    local modes
    modes=$(tmux_ display -p -t e2e \
        '#{pane_title}|#{alternate_on}#{cursor_flag}#{insert_flag}#{keypad_cursor_flag}#{keypad_flag}#{mouse_any_flag}#{origin_flag}#{wrap_flag}')
    [ "$modes" = "$title|01000001" ] || fail "the pane's title or modes changed: $modes"
    console_feed_file "$console_work/last-line"
    console_close_input
    console_expect_status 0
    console_expect_screen "$end"
}

# pasted_name LENGTH: a name of LENGTH characters pasted in one piece, more than the key queue
# holds (511): the keys the queue has no room for wait in the terminal, so every key arrives in
# order, and the reply keeps its first 4,096 characters, which the card shows. The pane is wide
# enough to show the whole card.
scenario_pasted_name() {
    local length=$1 kept pasted
    kept=$((length < 4096 ? length : 4096))
    pasted="A$(printf 'b%.0s' $(seq $((kept - 2))))C$(printf 'z%.0s' $(seq $((length - kept))))"
    pasted=${pasted:0:length}
    printf '%s' "$pasted" >"$console_work/paste"
    console_start 200 60 keyboard
    console_answer "$q_recipes" 1
    console_wait_prompt "$q_name"
    tmux_ load-buffer "$console_work/paste" || fail "tmux could not load the paste"
    tmux_ paste-buffer -t e2e || fail "tmux could not paste"
    # The echo's last row: what is left of the marker and the name after whole rows of 200.
    # Wine's console draws each echoed key slowly: the echo may take a while.
    local last=$(((length + 2) % 200)) timeout=$console_timeout
    console_timeout=90
    console_wait_bottom "${pasted: -(last == 0 ? 200 : last)}"
    console_timeout=$timeout
    console_keys Enter
    console_answer "$q_count" 0
    console_answer "$q_instructions" "Fry."
    console_answer "$q_view" 1
    console_wait_prompt "$q_view"
    # The card's name: the rows from the second row after its first line of dashes up to the
    # next empty row.
    local name
    name=$(console_text | LC_ALL=C awk -v dashes="$(printf -- '-%.0s' {1..64})" '
        { row[NR] = $0; if ($0 == dashes) { first = last; last = NR } }
        END { for (i = first + 2; i <= NR && row[i] != ""; i++) printf "%s", row[i] }')
    [ "$name" = "${pasted:0:kept}" ] ||
        fail "the card's name is ${#name} characters, from \"${name:0:10}\" to \"${name: -10}\""
}

# console_resize WIDTH HEIGHT: the terminal takes a new size, as a person drags its window.
console_resize() {
    tmux_ resize-window -t e2e -x "$1" -y "$2" || fail "resize-window $1 $2"
    console_height=$2 console_width=$1
}

console_terminal_size_is() {
    [ "$(stty -F "$console_pane_tty" size)" = "$1" ]
}

# A terminal made shorter mid-run, while a reply is typed: every later question, reply and card
# line scrolls within the rows left, and the card shows whole. Then the terminal made one row
# high while a card is shown, the card asked for again in that row, and back to its size: the
# card shows whole again; with the argument "one-cell" the same with a terminal of one cell
# (which the .exe under wine garbles); and the dialogue goes on readable to the end, which
# clears the pane.
scenario_resized_mid_run() {
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1
    console_answer "$q_name" Soup
    console_answer "$q_count" 1
    console_answer "$q_ingredient" flour
    console_wait_prompt "$q_amount"
    console_type 2
    console_resize 80 10
    console_wait_bottom "$q_amount" "? 2"
    console_keys Enter
    console_answer "$q_units" cups
    console_answer "$q_instructions" "Mix it."
    console_answer "$q_view" 1
    console_wait_bottom "Mix it." "" "$(printf '%064d' 0 | tr 0 -)" "$q_view" "?"

    console_resize 80 1
    console_wait_bottom "?"
    console_type 1
    console_keys Enter
    console_resize 80 25
    console_wait_bottom "Mix it." "" "$(printf '%064d' 0 | tr 0 -)" "$q_view" "?"

    if [ "${1:-}" = one-cell ]; then
        # One cell shows nothing to wait for: once the terminal has its size, the program
        # takes it on within its next wait for a key; then the card is asked for, given the
        # time it takes to draw it there, and the terminal made larger again.
        console_resize 1 1
        console_wait_for "the terminal to be one cell" console_terminal_size_is "1 1"
        sleep 0.2
        console_type 1
        console_keys Enter
        sleep 0.5
        # What was drawn in two columns stays so; the card asked for once more shows whole.
        console_resize 80 25
        console_wait_bottom "?"
        console_type 1
        console_keys Enter
        console_wait_bottom "Mix it." "" "$(printf '%064d' 0 | tr 0 -)" "$q_view" "?"
    fi
    console_answer "$q_view" 0
    console_wait_bottom "$closing"
    console_keys x
    console_expect_status 0
    console_expect_blank
}

# A terminal reporting a size far beyond any screen: the program still answers, and ends.
scenario_huge_terminal() {
    console_start 80 25 keyboard
    console_wait_prompt "$q_recipes"
    stty -F "$console_pane_tty" rows 32767 cols 32767 || fail "cannot set the terminal's size"
    console_signal WINCH
    console_type 0
    console_keys Enter
    console_expect_running 1
    stty -F "$console_pane_tty" rows 25 cols 80
    console_signal WINCH
    console_wait_prompt "$q_view"
    console_answer "$q_view" 0
    console_wait_bottom "$closing"
    console_keys x
    console_expect_status 0
}

# A terminal made narrower while the program waits for a reply: without a key typed, the
# terminal's own reflowed copy of the screen is drawn over with the program's rows, cut at
# the new edge.
scenario_repainted_after_resize() {
    console_start 80 25 keyboard
    console_wait_prompt "$q_recipes"
    console_resize 20 25
    console_wait_bottom "How many recipes do" "?"
    console_resize 80 25
    console_wait_bottom "How many recipes do" "?"
    console_answer "How many recipes do" 0
    console_answer "$q_view" 0
    console_wait_bottom "$closing"
    console_keys x
    console_expect_status 0
    console_expect_blank
}

# A card shown in a pane that has not scrolled yet, its empty lines ones the program's cursor
# passed, and the pane made narrower: the terminal's reflowed copy of the longer lines lands on
# those empty lines too, and the program draws them blank again with the rest of its rows.
scenario_card_repainted_after_resize() {
    local instructions="Boil the water and then add the vegetables slowly"
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1
    console_answer "$q_name" Soup
    console_answer "$q_count" 0
    console_answer "$q_instructions" "$instructions"
    console_answer "$q_view" 1
    local rule
    rule=$(printf '%064d' 0 | tr 0 -)
    console_wait_bottom "$rule" "" Soup "" "" "$instructions" "" "$rule" "$q_view" "?"
    console_resize 20 25
    console_wait_bottom "${rule:0:20}" "" Soup "" "" "${instructions:0:20}" "" "${rule:0:20}" \
        "${q_view:0:20}" "?"
    console_answer "${q_view:0:20}" 0
    console_wait_bottom "${closing:0:20}" "${closing:20}"
    console_keys x
    console_expect_status 0
}

# typed_with_refusing_poll SHIM: the program's poll() is a stand-in (the preloaded library SHIM)
# that answers POLLNVAL for every terminal, as systems without devices in poll() do. The program
# does not wait on its terminal with it: a short dialogue typed key by key runs to its end.
scenario_typed_with_refusing_poll() {
    console_program=(env "LD_PRELOAD=$1" "${console_program[@]}")
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1
    console_answer "$q_name" Soup
    console_answer "$q_count" 0
    console_answer "$q_instructions" "Boil."
    console_answer "$q_view" 1
    console_wait_bottom "Boil." "" "$(printf '%064d' 0 | tr 0 -)" "$q_view" "?"
    console_answer "$q_view" 0
    console_wait_bottom "$closing"
    console_expect_running 0.5
    console_keys x
    console_expect_status 0
}

# started_under_the_shell INPUT: a shell's lines on the pane first, then the program with its
# replies read from INPUT, "file", "null" (/dev/null, whose end of input answers 0 twice as
# the file does) or "pipe", and standard output the pane. With a file or a device that is no
# terminal no other process can be reading the terminal: the program asks it where the cursor
# stands and starts on the row under the shell's lines. A pipe may have a filter at its other
# end that reads the terminal and would take the answer: the program asks nothing and starts on
# the bottom row.
scenario_started_under_the_shell() {
    local input=$1
    local shell_lines=("\$ ls" "recipes.txt" "\$ recipe-book < recipes.txt")
    # shellcheck disable=SC2016  # the command's own arguments
    console_program=(bash -c 'printf "%s\n" "$1" "$2" "$3"; shift 3; exec "$@"' shell
        "${shell_lines[@]}" "${console_program[@]}")
    printf '0\r\n0\r\n' >"$console_work/replies"
    local dialogue=("$q_recipes" "$q_view" "$closing")
    if [ "$input" = file ]; then
        console_start 80 25 "$console_work/replies"
    elif [ "$input" = null ]; then
        console_start 80 25 /dev/null
    else
        console_start 80 25 pipe
        console_feed_file "$console_work/replies"
        console_close_input
    fi
    console_expect_status 0
    # The terminal's input mode, changed for the question alone, is as it was.
    console_expect_settings_kept
    # Below the shell's lines, or from the bottom row up, where the dialogue's three lines
    # have scrolled the shell's lines away.
    {
        if [ "$input" != pipe ]; then
            printf '%s\n' "${shell_lines[@]}" "${dialogue[@]}"
            printf '\n%.0s' $(seq 19)
            echo "cursor 0,6"
        else
            printf '\n%.0s' $(seq 21)
            printf '%s\n' "${dialogue[@]}" ""
            echo "cursor 0,24"
        fi
    } >"$console_work/screen.expected"
    console_expect_screen "$console_work/screen.expected"
}

# hostile_name INPUT TERM LOCALE NAME_FILE: a recipe name holding an OSC title, the alternate
# screen's mode, a screen clearing, SO, the 8-bit CSI byte and "Caf" with the code page's é
# (NAME_FILE, the replies of the whole dialogue), with standard output the pane whatever TERM
# says: "xterm", "dumb", "empty" or "unset", and the locale LOCALE. INPUT is where the replies
# come from: "file" (NAME_FILE), "pipe" (NAME_FILE fed), or "keyboard", where only printable
# keys are text: the 8-bit CSI byte (typed as ¢) with a mode's parameters and "Café", and
# Delete at the end of the reply rings the bell. Whichever way the text goes out, no byte of it
# drives the pane: its title, its screen and its modes stay, the name shows as its glyphs (in
# UTF-8, or "?" beyond ASCII in the C locale), the dialogue's lines stand on rows of their own,
# and the bell rings.
scenario_hostile_name() {
    local input=$1 term=$2 locale=$3 name_file=$4
    local environment=("LANG=$locale" "LC_ALL=$locale")
    case $term in
    unset) environment=(-u TERM "${environment[@]}") ;;
    empty) environment+=("TERM=") ;;
    *) environment+=("TERM=$term") ;;
    esac
    console_program=(env "${environment[@]}" "${console_program[@]}")

    local name
    if [ "$input" = keyboard ]; then
        name="¢?1049hCafé"
    elif [ "$locale" = C ]; then
        name="?]0;PWNED?[?1049h?[2J??Caf?"
    else
        name="←]0;PWNED←[?1049h←[2J♫¢Café"
    fi

    case $input in
    file) console_start 80 25 "$name_file" ;;
    pipe)
        console_start 80 25 pipe
        console_feed_file "$name_file"
        console_close_input
        ;;
    keyboard)
        console_start 80 25 keyboard
        console_answer "$q_recipes" 1
        console_wait_prompt "$q_name"
        console_type "¢?1049hCafé"
        console_keys DC
        console_wait_bottom "? $name"
        console_keys Enter
        console_answer "$q_count" 0
        console_answer "$q_instructions" x
        console_answer "$q_view" 1
        console_answer "$q_view" 0
        console_wait_bottom "$closing"
        console_keys x
        ;;
    esac
    local title
    title=$(tmux_ display -p -t e2e '#{host}')
    console_expect_status 0

    local modes
    modes=$(tmux_ display -p -t e2e \
        '#{pane_title}|#{alternate_on}#{insert_flag}#{keypad_cursor_flag}#{keypad_flag}#{mouse_any_flag}#{origin_flag}#{wrap_flag}|#{window_bell_flag}')
    [ "$modes" = "$title|0000001|1" ] ||
        fail "the pane's title, modes or bell differ (title|modes|bell): $modes"
    if [ "$input" = keyboard ] && [ "$term" = xterm ]; then
        # The console's end clears the screen: nothing is left to read.
        return
    fi
    local row
    for row in "$q_recipes" "$q_name" "$name" "$q_view" "$closing"; do
        console_text | grep -q -x -F -- "$row" || {
            console_screen | sed 's/^/| /'
            fail "no row reads: $row"
        }
    done
}

# card_name_is NAME: the card on the screen shows the name NAME: the card's second row after its
# first line of dashes.
card_name_is() {
    local name
    name=$(console_text | LC_ALL=C awk -v dashes="$(printf -- '-%.0s' {1..64})" '
        $0 == dashes && !first { first = NR } first && NR == first + 2 { print; exit }')
    [ "$name" = "$1" ] || fail "the card's name is \"$name\", not \"$1\""
}

# typed_name_on_card TYPED NAME: once the keys sent at the name question show as "? TYPED",
# Enter, and a recipe without ingredients; its card shows the name NAME.
typed_name_on_card() {
    console_wait_bottom "? $1"
    console_keys Enter
    console_answer "$q_count" 0
    console_answer "$q_instructions" "Fry."
    console_answer "$q_view" 1
    console_wait_prompt "$q_view"
    card_name_is "$2"
}

# An escape sequence longer than any key's, cut off unfinished: ESC [ and 40 parameter bytes,
# then nothing for a second, then " 12.5 ok". None of the sequence's bytes is typed, and every
# key after it is: the line is " 12.5 ok", whose text item (without the leading blank) names the
# recipe.
scenario_typed_overlong_sequence() {
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1
    console_wait_prompt "$q_name"
    # shellcheck disable=SC2046  # one hexadecimal byte a word
    console_send -H 1b 5b $(printf '31 %.0s' {1..40})
    sleep 1
    console_type " 12.5 ok"
    typed_name_on_card " 12.5 ok" "12.5 ok"
}

# recording_holds FIRST THEN: the recorded bytes hold FIRST and, after it, THEN.
recording_holds() {
    local raw
    raw=$(LC_ALL=C cat "$console_output") && [[ $raw == *"$1"*"$2"* ]]
}

# alt_as_escape ENDING STATUS: the terminal is asked to send Alt with a key as an Esc before the
# key's bytes (xterm's private mode 1036), its own choice saved first, before the first question,
# and put back once the dialogue is over: at the normal end (ENDING "end"), or by Ctrl+C (INT),
# SIGTERM or SIGHUP; the program ends with exit status STATUS. tmux does not know the mode:
# the bytes the program writes to the pane are checked.
scenario_alt_as_escape() {
    local ending=$1 status=$2 last_line
    local set=$'\e[?1036s\e[?1036h' put_back=$'\e[?1036r'
    console_start_recorded 80 25 keyboard
    console_answer "$q_recipes" 0
    console_wait_prompt "$q_view"
    case $ending in
        end)
            console_answer "$q_view" 0
            console_wait_bottom "$closing"
            console_keys x
            last_line=$closing
            ;;
        INT) console_keys C-c ;;
        *) console_signal "$ending" ;;
    esac
    last_line=${last_line:-$q_view}
    console_expect_status "$status"
    console_expect_settings_kept
    console_wait_for "Alt to be put back after the last line" \
        recording_holds "$last_line" "$put_back"

    local raw
    raw=$(LC_ALL=C cat "$console_output")
    [[ $raw == *"$set"* ]] || fail "the terminal was never asked to send Alt as an Esc"
    local before_set=${raw%%"$set"*}
    [[ $before_set != *"$q_recipes"* ]] || fail "Alt was changed only after the first question"
    local before_put_back=${raw%%"$put_back"*} after_put_back=${raw#*"$put_back"}
    [[ $before_put_back == *"$last_line"* ]] || fail "Alt was put back before the dialogue ended"
    [[ $after_put_back != *"$set"* ]] || fail "Alt was changed again after it was put back"
}

# Characters of the code page on the positions of control bytes, typed in UTF-8, are those bytes,
# as on a console: the house (127) is a character to the line editor, which shows it and keeps it
# in the reply; the pilcrow and the section sign are 20 and 21, which the line editor passes over
# as it passes over the keys of those bytes on a console (Ctrl+T, Ctrl+U).
scenario_typed_control_glyphs() {
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1
    console_wait_prompt "$q_name"
    console_type "x¶§⌂y"
    typed_name_on_card "x⌂y" "x⌂y"
}


# The line editor at any size: a pane so narrow that the questions wrap, and panes resized while
# a reply is typed.

# console_rows TEXT: TEXT as the rows it fills in the pane, wrapped every console_width cells,
# each without its trailing blanks; an empty TEXT is one empty row.
console_rows() {
    local text=$1 i row
    for ((i = 0; i == 0 || i < ${#text}; i += console_width)); do
        row=${text:i:console_width}
        printf '%s\n' "${row%"${row##*[! ]}"}"
    done
}

# console_wait_rows LINE... TEXT: waits until the view ends with the rows of each printed LINE
# in turn and then those of TEXT: the last of those rows, as many as the view shows with two rows
# to spare for what may follow them. A line that fills its last row exactly leaves the row after
# it empty, as its line end starts a row of its own.
console_wait_rows() {
    local text rows=() count=0
    for text in "$@"; do
        count=$((count + 1))
        mapfile -t -O "${#rows[@]}" rows < <(console_rows "$text")
        if [ "$count" -lt "$#" ] && [ -n "$text" ] && [ $((${#text} % console_width)) = 0 ]; then
            rows+=("")
        fi
    done
    local view=${console_view_rows:-$console_height}
    local shown=$((${#rows[@]} < view - 2 ? ${#rows[@]} : view - 2))
    console_wait_for "the view to end with: $(printf '[%s] ' "${rows[@]: -shown}")" \
        console_view_ends_with "${rows[@]: -shown}"
}

# console_view_ends_with LINE...: the rows of the view that hold anything end with the LINEs.
# The view is the pane's first console_view_rows rows, or all of it: a pane made taller goes on
# showing the dialogue in the rows it had, and what the terminal shows below them counts not.
console_view_ends_with() {
    local expected actual
    expected=$(printf '%s\n' "$@")
    actual=$(tmux_ capture-pane -p -t e2e | head -n "${console_view_rows:-$console_height}" |
        LC_ALL=C awk '{ sub(/[ \t]+$/, ""); row[NR] = $0; if ($0 != "") last = NR }
                      END { for (i = 1; i <= last; i++) print row[i] }' | tail -n "$#")
    [ "$actual" = "$expected" ]
}

# console_answer_wrapped QUESTION TEXT: console_answer in a pane the question may be wider than.
console_answer_wrapped() {
    console_wait_rows "$1" "?"
    console_type "$2"
    console_wait_rows "? $2"
    console_keys Enter
}

# typed_tab_narrow WIDTH TEXT: TEXT and a Tab typed as a reply in a pane WIDTH columns wide and 6
# rows high. The Tab's blanks wrap, and the x typed after them goes on the cell after them, not
# over the last one; the cursor stands after it.
scenario_typed_tab_narrow() {
    local text=$2
    local reply
    printf -v reply '%-*sx' $(((${#text} / 8 + 1) * 8)) "$text"
    console_start "$1" 6 keyboard
    console_answer_wrapped "$q_recipes" 1
    console_wait_rows "$q_name" "?"
    console_type "$text"
    console_keys Tab
    console_type x
    console_wait_rows "$q_name" "? $reply"
    local after=$((2 + ${#reply}))
    [ "$(console_cursor)" = "$((after % $1)),5" ] ||
        fail "the cursor stands on $(console_cursor), not after the x"
    console_keys Enter
    console_answer_wrapped "$q_count" 0
    console_answer_wrapped "$q_instructions" i
    console_answer_wrapped "$q_view" 0
    console_wait_rows "$closing"
    console_keys x
    console_expect_status 0
}

# A reply typed, then the pane made 20x10: the editor draws the reply anew at the new width
# without waiting for a key, from its marker on, and the editing keys work on it there, the
# first key after the resize among them. Back at 80 columns, the card shows the reply the keys
# made.
scenario_typed_reply_narrowed() {
    local typed=abcdefghijklmnopqrstuvwxyz0123
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1
    console_wait_prompt "$q_name"
    console_type "$typed"
    console_wait_bottom "? $typed"
    console_resize 20 10
    console_wait_bottom "? abcdefghijklmnopqr" "stuvwxyz0123"
    console_home
    console_type X
    console_end
    console_type Y
    console_keys Left Left Left BSpace
    console_wait_bottom "? Xabcdefghijklmnopq" "rstuvwxyz023Y"
    [ "$(console_cursor | cut -d, -f1)" = 10 ] ||
        fail "the cursor stands on $(console_cursor), not on the 2"
    console_keys Enter
    console_wait_rows "$q_count" "?"
    console_resize 80 25
    console_type 0
    console_wait_bottom "? 0"
    console_keys Enter
    console_answer "$q_instructions" i
    console_answer "$q_view" 1
    console_wait_bottom "i" "" "$(printf '%064d' 0 | tr 0 -)" "$q_view" "?"
    console_text | grep -q -x "Xabcdefghijklmnopqrstuvwxyz023Y" ||
        fail "the card does not show the name the keys made"
    console_answer "$q_view" 0
    console_wait_bottom "$closing"
    console_keys x
    console_expect_status 0
}

# A reply typed, the pane made 100 columns wide, more typed: the reply goes on in one row of the
# new width, and Home, End and Up (with no row above to go to) leave no stray row behind.
scenario_typed_reply_widened() {
    local typed more
    typed=$(printf 'abcdefghij%.0s' 1 2 3 4 5)
    more=$(printf 'V%.0s' {1..40})
    console_start 80 25 keyboard
    console_answer "$q_recipes" 1
    console_wait_prompt "$q_name"
    console_type "$typed"
    console_wait_bottom "$q_name" "? $typed"
    console_resize 100 25
    console_type "$more"
    console_wait_bottom "$q_name" "? $typed$more"
    console_home
    console_end
    console_keys Up
    console_type Z
    console_wait_bottom "$q_name" "? $typed${more}Z"
    console_keys Enter
    console_answer "$q_count" 0
    console_answer "$q_instructions" i
    console_answer "$q_view" 1
    console_wait_bottom "i" "" "$(printf '%064d' 0 | tr 0 -)" "$q_view" "?"
    console_text | grep -q -x "$typed${more}Z" || fail "the card does not show the name typed"
    console_answer "$q_view" 0
    console_wait_bottom "$closing"
    console_keys x
    console_expect_status 0
}

# The pane made taller between two replies, then a reply of 88 characters typed and edited: it
# wraps and scrolls within the 8 rows the dialogue had, every character on the cell after the
# one before.
scenario_typed_reply_taller() {
    local typed
    typed=$(printf '%s' {a..e}{0..9})
    typed=${typed:0:88}
    console_start 40 8 keyboard
    console_answer "$q_recipes" 1
    console_answer_wrapped "$q_name" x
    console_answer_wrapped "$q_count" 0
    console_resize 40 14
    console_view_rows=8
    console_answer_wrapped "$q_instructions" i
    console_wait_rows "$q_view" "?"
    console_type "$typed"
    console_wait_rows "$q_view" "? $typed"
    console_home
    console_type X
    console_end
    console_type Y
    console_wait_rows "$q_view" "? X${typed}Y"
    [ "$(console_cursor)" = "12,7" ] || fail "the cursor stands on $(console_cursor), not after the Y"
    console_keys BSpace BSpace
    console_home
    console_keys DC
    console_type 0
    console_wait_rows "$q_view" "? 0${typed:0:87}"
    console_keys Enter
    console_wait_rows "$closing"
    console_keys x
    console_expect_status 0
}
