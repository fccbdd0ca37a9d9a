# The scenarios of the program in a terminal. Each scenario_NAME function takes the command that
# starts the program and passes or fails the test. Sourced by run.sh after harness.sh.
#
# Expected screens (screens/) are the pane's rows with trailing blanks and trailing empty rows
# left out. Like a person at the keyboard, a scenario types a reply only once its question and
# the reply marker are on the screen.
# shellcheck shell=bash disable=SC2154  # console_work and console_status come from harness.sh

data=$(dirname "${BASH_SOURCE[0]}")

q_recipes="How many recipes do you wish to input?"
q_name="Recipe name?"
q_count="How many ingredients in the ingredients list?"
q_ingredient="What is the ingredient?"
q_amount="How much of the ingredient?  Do not include the units indicator."
q_units="What measurement units is this ingredient measured in?"
q_instructions="Now enter preparation instructions.  Do not press Enter until you're done."
q_view="Which recipe ID number would you like to see?  Press 0 to exit."
closing="Press any key to exit..."

# The end with standard input the keyboard: the program waits at the closing line until a key
# comes, then clears the pane and ends with status 0. With an expected screen (the typed form
# of the dialogue) the screen at the closing line is checked too.
end_after_key() {
    local expected_screen=$1
    shift
    console_start 80 25 keyboard "$@"
    console_answer "$q_recipes" 0
    console_answer "$q_view" 0
    console_wait_bottom "$closing"
    if [ -n "$expected_screen" ]; then
        console_expect_screen "$expected_screen"
        console_expect_cursor 0,5
    fi
    console_expect_running 1
    console_keys x
    console_expect_status 0
    console_expect_blank
    console_expect_cursor 0,0
}

scenario_key_wait_end() {
    end_after_key "" "$@"
}

scenario_typed_end() {
    end_after_key "$data/screens/typed_end.txt" "$@"
}

# Standard input piped, standard output the pane: no wait for a key at the end. Without a key
# sent, the program clears the pane and ends with status 0. The dialogue is longer than the
# pane, so the clearing follows scrolling.
scenario_piped_end() {
    console_start 80 25 pipe "$@"
    console_feed_file "$data/replies/piped_dialogue.in"
    console_feed '0\n'
    console_close_input
    console_expect_status 0
    console_expect_blank
    console_expect_cursor 0,0
}

# piped_dialogue WIDTH HEIGHT PROGRAM...: the whole dialogue printed into the pane from piped
# replies: questions and echo lines without markers, two cards, wrapped at the pane's width and
# scrolled, since it is longer than the pane. The replies hold a character of the upper half of
# the code page (the e with circumflex, byte 0x88), instructions in quotes with a comma, a tab
# and more than 100 characters, and a name exactly 80 characters long: in the 80-column pane it
# fills its row, so the line end after it leaves an empty row. The last reply, 0, is held back
# until the screen has been checked: after it the program clears the pane and ends at once.
piped_dialogue() {
    local width=$1 height=$2
    shift 2
    console_start "$width" "$height" pipe "$@"
    console_feed_file "$data/replies/piped_dialogue.in"
    console_expect_screen "$data/screens/piped_dialogue.${width}x${height}.txt"
    console_expect_cursor "0,$((height - 1))"
    console_feed '0\n'
    console_expect_status 0
}

scenario_piped_dialogue_80x25() {
    piped_dialogue 80 25 "$@"
}

scenario_piped_dialogue_100x30() {
    piped_dialogue 100 30 "$@"
}

# A tab 3 columns before the right edge of a 100-column pane: its 7 blanks go on at the start
# of the next row, so the text after it starts in column 5 there.
scenario_piped_tab_at_edge() {
    console_start 100 30 pipe "$@"
    console_feed_file "$data/replies/piped_tab_at_edge.in"
    console_expect_screen "$data/screens/piped_tab_at_edge.txt"
    console_feed '0\n'
    console_expect_status 0
}

# typed_example WIDTH HEIGHT CURSOR PROGRAM...: the example dialogue typed key by key: one recipe
# with one ingredient, one look-up. The screen after the card shows each question, the marker
# with the reply typed behind it, the echo lines and the card, and the cursor after the last
# marker (29 rows down when nothing has scrolled).
typed_example() {
    local width=$1 height=$2 cursor=$3
    shift 3
    console_start "$width" "$height" keyboard "$@"
    console_answer "$q_recipes" 1
    console_answer "$q_name" Pancakes
    console_answer "$q_count" 1
    console_answer "$q_ingredient" flour
    console_answer "$q_amount" 2
    console_answer "$q_units" cups
    console_answer "$q_instructions" "Mix and fry."
    console_answer "$q_view" 1
    console_expect_screen "$data/screens/typed_example.${width}x${height}.txt"
    console_expect_cursor "$cursor"
}

# In a pane of 30 rows the whole dialogue fits.
scenario_typed_example_100x30() {
    typed_example 100 30 2,28 "$@"
}

# In a pane of 25 rows it does not: its first rows have scrolled away.
scenario_typed_example_80x25() {
    typed_example 80 25 2,24 "$@"
}

# Replies edited with the editing keys before Enter; the card shows what the edits left.
scenario_typed_edit_keys() {
    console_start 80 25 keyboard "$@"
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
    console_expect_screen "$data/screens/typed_edit_keys.txt"
    console_expect_cursor 2,24
}

# A reply longer than the pane is wide wraps onto the next row and is edited across the row
# boundary: text put in front of it pushes the whole rest along both rows, Down moves one pane
# width further into the line, and Backspace there pulls the rest back across the boundary.
scenario_typed_long_reply() {
    local typed="toast two slices of bread until golden then spread them thinly with butter and"
    typed+=" hhoney and serve."
    console_start 80 25 keyboard "$@"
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
    console_expect_screen "$data/screens/typed_long_reply.txt"
    console_expect_cursor 2,22
}

# Ctrl+C in the middle of a reply ends the process at once: no closing line, no clearing, the
# screen stays as it was. (Wine reports exit status 0 for it, a terminal 130; neither is checked.)
scenario_typed_ctrl_c() {
    console_start 80 25 keyboard "$@"
    console_answer "$q_recipes" 2
    console_answer "$q_name" Pancakes
    console_wait_prompt "$q_count"
    console_type 3
    console_wait_bottom "$q_count" "? 3"
    console_screen >"$console_work/screen.before"
    console_keys C-c
    console_wait_exit
    echo "exit status after Ctrl+C: $console_status"
    console_expect_screen "$console_work/screen.before"
}
