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
#   bench/session.sh BUILD_DIR [RUNS [BEFORE]]
#
# BUILD_DIR is a build with the benchmarks on (cmake --preset bench). Each time is the best of
# RUNS runs (5 unless given). BEFORE, an earlier build of the program, is measured beside it in
# the same run. The instruction counts need valgrind (callgrind); without it they are left out.
set -euo pipefail
build=$1 runs=${2:-5} before=${3:-}
program=$build/recipe-book
floor=$build/bench/floor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

# best_time COMMAND... : the best wall time in nanoseconds of RUNS runs, the input from $input and
# the output into the drained pipe.
best_time() {
    local best= start end
    for ((i = 0; i < runs; ++i)); do
        start=$(now)
        "$@" < "$input" | "$floor" drain
        end=$(now)
        if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
    done
    echo "$best"
}

peak_kib() {
    /usr/bin/time -f %M -o "$work/peak" "$@" < "$input" > /dev/null
    cat "$work/peak"
}

# instructions COMMAND... : the instructions the program runs (user space), by callgrind.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" < "$input" 2>&1 > /dev/null |
        awk '/Collected :/ { print $NF }'
}

ms() { awk -v ns="$1" 'BEGIN { printf "%.1f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

# The memory limit: 1.25 times the typed bytes plus 8 MiB, in KiB.
limit_kib() { awk -v b="$1" 'BEGIN { printf "%d", (1.25 * b + 8 * 1048576) / 1024 }'; }

memory_line() {
    local who=$1 exe=$2 typed=$3 peak
    peak=$(peak_kib "$exe")
    echo "$who peak $(mib $((peak * 1024))) MiB for $(mib "$typed") MiB typed" \
         "(limit 1.25 x typed + 8 MiB: $(mib $(($(limit_kib "$typed") * 1024))) MiB)"
}

# session NAME RECIPES INGREDIENTS LOOKUPS [tiny]: times, floors, memory and instructions.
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

    local block_ns piece_ns
    block_ns=$(best_time "$floor" block "$expected")
    piece_ns=$(best_time "$floor" piece "$expected")
    echo "block floor  $(ms "$block_ns")"
    echo "piece floor  $(ms "$piece_ns")"
    local who exe
    for who in program before; do
        exe=$program
        if [ "$who" = before ]; then
            [ -n "$before" ] || continue
            exe=$before
        fi
        "$exe" < "$input" | cmp -s - "$expected" || { echo "FAIL: $who's output differs"; exit 1; }
        local ns
        ns=$(best_time "$exe")
        printf '%-8s %s, %s per question; / block floor = %s, / piece floor = %s\n' "$who" \
            "$(ms "$ns")" \
            "$(awk -v ns="$ns" -v q="$questions" 'BEGIN { printf "%.0f ns", ns / q }')" \
            "$(ratio "$ns" "$block_ns")" "$(ratio "$ns" "$piece_ns")"
        memory_line "$who    " "$exe" "$in_bytes"
        if command -v valgrind > /dev/null; then
            local count
            count=$(instructions "$exe" | tr -d ,)
            echo "$who     $(awk -v n="$count" 'BEGIN { printf "%.0f", n / 1e6 }') million" \
                 "instructions, $(ratio "$count" $((in_bytes + out_bytes))) per byte moved"
        fi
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
memory_session short 1000000 0
memory_session tiny 10000000 0 tiny
memory_session wide 100000 30
