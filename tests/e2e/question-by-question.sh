#!/usr/bin/env bash
# Interactivity over pipes: a driver that writes each reply only after it has read the question
# it answers. The example dialogue must run to its end, so every question has to be out before
# the program waits for its reply; output held back in a buffer shows as a time-out.
#
#   question-by-question.sh native PROGRAM
#   question-by-question.sh wine   PROGRAM.exe
set -u
mode=$1 program=$2
limit=${LIMIT:-60}  # seconds for each question: generous, so that a failure is a clear time-out

case $mode in
native) command=("$program") ;;
wine)
    unset DISPLAY WAYLAND_DISPLAY
    command=(wine "$program")
    ;;
*)
    echo "unknown mode: $mode"
    exit 1
    ;;
esac

# Each question of the example dialogue, and the reply it gets.
questions=(
    "How many recipes do you wish to input?"
    "Recipe name?"
    "How many ingredients in the ingredients list?"
    "What is the ingredient?"
    "How much of the ingredient?  Do not include the units indicator."
    "What measurement units is this ingredient measured in?"
    "Now enter preparation instructions.  Do not press Enter until you're done."
    "Which recipe ID number would you like to see?  Press 0 to exit."
    "Which recipe ID number would you like to see?  Press 0 to exit."
)
replies=(1 Pancakes 1 flour 2 cups "Mix and fry." 1 0)

# wine's standard error never goes into a pipe (see run-case.sh).
coproc program_io { "${command[@]}" 2>/dev/null; }
pid=$program_io_PID
exec 3<&"${program_io[0]}" 4>&"${program_io[1]}"
trap 'kill "$pid" 2>/dev/null' EXIT

next=0
while [ "$next" -lt "${#questions[@]}" ]; do
    if ! IFS= read -r -t "$limit" line <&3; then
        echo "no further line within ${limit} s; waiting for \"${questions[$next]}\""
        exit 1
    fi
    line=${line%$'\r'}
    if [ "$line" = "${questions[$next]}" ]; then
        printf '%s\n' "${replies[$next]}" >&4
        next=$((next + 1))
    fi
done
if ! IFS= read -r -t "$limit" line <&3 || [ "${line%$'\r'}" != "Press any key to exit..." ]; then
    echo "no closing line after the last reply"
    exit 1
fi
exec 4>&-
wait "$pid"
status=$?
trap - EXIT
[ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; exit 1; }
echo "the dialogue ran question by question to its end"
