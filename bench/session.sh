#!/usr/bin/env bash
# The whole-program benchmark. Generates sessions, runs the native program on each with piped
# input and output, checks its output byte for byte, and reports the time per question, the
# peak memory, the instructions per byte moved, and the ratios to two floors:
#
#   block floor  reads the input, then streams the expected output, both in 64 KiB blocks;
#   piece floor  the same output with one write per printed piece (a line's text, then its
#                CR LF), which is what a program without an output buffer does.
#
# The program and both floors write into a pipe drained by the same reader, which takes 64 KiB at
# a time and does nothing else.
#
# Where the bench build has built them (with the MinGW-w64 compilers installed) and wine is
# there, the Windows programs run under wine beside the native one: recipe-book.exe of the
# 64-bit and of the 32-bit build, each set beside its own Windows block floor (floor-win.exe,
# the same reads and writes of 64 KiB blocks with ReadFile and WriteFile, under the same wine).
# Their output is checked too; their memory and instructions are left out.
#
#   bench/session.sh BUILD_DIR [RUNS [BEFORE]]
#
# BUILD_DIR is a build with the benchmarks on (cmake --preset bench). Each contender runs RUNS
# times (11 unless given), the runs interleaved: a round is the block floor, the program, BEFORE
# (an earlier build of the program, measured beside it when given) and the piece floor, one run
# each, so that a change in the machine's load reaches every contender of a round alike. A ratio
# to a floor is taken in each round, between runs made one right after the other; a time or ratio
# is reported as the median of its runs, with the lowest and the highest in brackets. The
# instruction counts need valgrind (callgrind); without it they are left out.
set -euo pipefail
build=$1 runs=${2:-11} before=${3:-}
program=$build/recipe-book
contenders=(program)
[ -z "$before" ] || contenders+=(before)
declare -A exe_of=([program]=$program [before]=$before)
floor=$build/bench/floor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Windows contenders: exe and exe32, each with its floor.
windows=()
declare -A floor_of=()
if command -v wine > /dev/null; then
    for who in exe exe32; do
        dir=$build/windows-exe
        [ "$who" = exe ] || dir=$build/windows32-exe
        if [ -f "$dir/recipe-book.exe" ] && [ -f "$dir/floor-win.exe" ]; then
            windows+=("$who")
            exe_of[$who]=$dir/recipe-book.exe
            floor_of[$who]=$dir/floor-win.exe
        fi
    done
fi
if [ ${#windows[@]} -gt 0 ]; then
    export WINEPREFIX=${WINEPREFIX:-$work/wineprefix} WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset DISPLAY WAYLAND_DISPLAY
    # A prefix made (the first run in a new one takes seconds), and a server kept for the runs.
    wine cmd.exe /c exit 0 > /dev/null 2>&1 || true
    wineserver -p 2> /dev/null || true  # already running for this prefix: kept
    # Under set -e a failing command in the trap would end it there, with status 1 and the
    # work left behind: a server already gone is no failure.
    trap 'wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT
fi

# run_time COMMAND... : the wall time in microseconds of one run, the input from $input and the
# output into the drained pipe.
run_time() {
    local start=${EPOCHREALTIME//[!0-9]/}
    "$@" < "$input" | "$floor" drain
    echo $((${EPOCHREALTIME//[!0-9]/} - start))
}

# spread VALUES... : the median, the lowest and the highest of the values.
spread() {
    printf '%s\n' "$@" | sort -g |
        awk '{ v[NR] = $1 } END {
                 m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                 print m, v[1], v[NR] }'
}

# ratios A B : the ratio of each run of the list A to the run of list B in the same round, where
# A and B name arrays of times.
ratios() {
    local -n a=$1 b=$2
    local i
    for ((i = 0; i < ${#a[@]}; ++i)); do
        awk -v a="${a[i]}" -v b="${b[i]}" 'BEGIN { print a / b }'
    done
}

# ms VALUES... and ratio VALUES... : the median (lowest-highest) of times in microseconds, in
# milliseconds, and of ratios.
ms() { spread "$@" | awk '{ printf "%.1f ms (%.1f-%.1f)", $1 / 1e3, $2 / 1e3, $3 / 1e3 }'; }
ratio() { spread "$@" | awk '{ printf "%.2f (%.2f-%.2f)", $1, $2, $3 }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

peak_kib() {
    /usr/bin/time -f %M -o "$work/peak" "$@" < "$input" > /dev/null
    cat "$work/peak"
}

# instructions COMMAND... : the instructions the program runs (user space), by callgrind.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" < "$input" 2>&1 > /dev/null |
        awk '/Collected :/ { print $NF }'
}

# The memory limit: 1.25 times the typed bytes plus 8 MiB, in KiB.
limit_kib() { awk -v b="$1" 'BEGIN { printf "%d", (1.25 * b + 8 * 1048576) / 1024 }'; }

memory_line() {
    local who=$1 exe=$2 typed=$3 peak
    peak=$(peak_kib "$exe")
    echo "$who peak $(mib $((peak * 1024))) MiB for $(mib "$typed") MiB typed" \
         "(limit 1.25 x typed + 8 MiB: $(mib $(($(limit_kib "$typed") * 1024))) MiB)"
}

# session NAME RECIPES INGREDIENTS LOOKUPS [tiny|long]: times, floors, memory and instructions.
session() {
    local name=$1 recipes=$2 ingredients=$3 lookups=$4 style=${5:-}
    input=$work/$name.in expected=$work/$name.out
    local questions
    questions=$("$build/bench/make-session" "$recipes" "$ingredients" "$lookups" "$input" \
                "$expected" $style)
    local in_bytes out_bytes
    in_bytes=$(stat -c %s "$input") out_bytes=$(stat -c %s "$expected")
    echo "== $name: $recipes recipes of $ingredients ingredients, $lookups look-ups;" \
         "$questions questions, $(mib "$in_bytes") MiB in, $(mib "$out_bytes") MiB out"

    local who exe
    for who in "${contenders[@]}"; do
        "${exe_of[$who]}" < "$input" | cmp -s - "$expected" ||
            { echo "FAIL: $who's output differs"; exit 1; }
    done
    for who in "${windows[@]}"; do
        wine "${exe_of[$who]}" < "$input" 2> /dev/null | cmp -s - "$expected" ||
            { echo "FAIL: $who's output differs"; exit 1; }
    done

    local -a block=() piece=() times_program=() times_before=()
    local -a times_exe=() times_exe32=() floor_exe=() floor_exe32=()
    local round
    for ((round = 0; round < runs; ++round)); do
        block+=("$(run_time "$floor" block "$expected")")
        times_program+=("$(run_time "$program")")
        [ -z "$before" ] || times_before+=("$(run_time "$before")")
        piece+=("$(run_time "$floor" piece "$expected")")
    done
    # The Windows rounds on their own, after an untimed run: the first wine run after the native
    # ones, the piece floor's million writes above all, is often slower by hundreds of
    # milliseconds, whatever it runs. In each round a program and its floor change places.
    [ ${#windows[@]} -eq 0 ] || run_time wine "${floor_of[${windows[0]}]}" "Z:$expected" \
        2> /dev/null > /dev/null
    for ((round = 0; round < runs; ++round)); do
        for who in "${windows[@]}"; do
            local -n floors=floor_$who times=times_$who
            if ((round % 2 == 0)); then
                floors+=("$(run_time wine "${floor_of[$who]}" "Z:$expected" 2> /dev/null)")
                times+=("$(run_time wine "${exe_of[$who]}" 2> /dev/null)")
            else
                times+=("$(run_time wine "${exe_of[$who]}" 2> /dev/null)")
                floors+=("$(run_time wine "${floor_of[$who]}" "Z:$expected" 2> /dev/null)")
            fi
            unset -n floors times
        done
    done
    echo "block floor  $(ms "${block[@]}")"
    echo "piece floor  $(ms "${piece[@]}")"
    for who in "${contenders[@]}"; do
        exe=${exe_of[$who]}
        local -n times=times_$who
        local per_question
        per_question=$(spread "${times[@]}" |
                       awk -v q="$questions" '{ printf "%.0f ns", $1 * 1e3 / q }')
        local -a to_block to_piece
        mapfile -t to_block < <(ratios "times_$who" block)
        mapfile -t to_piece < <(ratios "times_$who" piece)
        printf '%-8s %s, %s per question; / block floor = %s, / piece floor = %s\n' "$who" \
            "$(ms "${times[@]}")" "$per_question" "$(ratio "${to_block[@]}")" \
            "$(ratio "${to_piece[@]}")"
        memory_line "$who    " "$exe" "$in_bytes"
        if command -v valgrind > /dev/null; then
            local count
            count=$(instructions "$exe" | tr -d ,)
            echo "$who     $(awk -v n="$count" 'BEGIN { printf "%.0f", n / 1e6 }') million" \
                 "instructions, $(awk -v n="$count" -v b=$((in_bytes + out_bytes)) \
                                   'BEGIN { printf "%.2f", n / b }') per byte moved"
        fi
        unset -n times
    done
    for who in "${windows[@]}"; do
        local -n times=times_$who floors=floor_$who
        local -a to_floor
        mapfile -t to_floor < <(ratios "times_$who" "floor_$who")
        printf '%-8s %s under wine, its Windows block floor %s; / Windows block floor = %s\n' \
            "$who" "$(ms "${times[@]}")" "$(ms "${floors[@]}")" "$(ratio "${to_floor[@]}")"
        unset -n times floors
    done
}

# memory_session NAME RECIPES INGREDIENTS [tiny]: the peak memory alone, no look-ups.
memory_session() {
    local name=$1 recipes=$2 ingredients=$3 style=${4:-}
    input=$work/$name.in
    "$build/bench/make-session" "$recipes" "$ingredients" 0 "$input" - $style > /dev/null
    local typed
    typed=$(stat -c %s "$input")
    echo "== $name: $recipes recipes of $ingredients ingredients"
    memory_line "program " "$program" "$typed"
    [ -z "$before" ] || memory_line "before  " "$before" "$typed"
    rm -f "$input"
}

session bulk 20000 10 20000
session many 1000000 0 100000
session long 1000 3 5000 long
memory_session short 1000000 0
memory_session tiny 10000000 0 tiny
memory_session wide 100000 30
