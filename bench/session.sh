#!/usr/bin/env bash
# The whole-program benchmark. Generates two sessions, runs the native program on each with
# piped input and output, checks its output byte for byte, and reports the time per question,
# the peak memory, and the ratios to the two floors:
#
#   block floor  reads the input and writes the expected output in 64 KiB blocks;
#   piece floor  the same output with one write per printed piece (a line's text, then its
#                CR LF), which is what a program without an output buffer does.
#
#   bench/session.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a build with the benchmarks on (cmake --preset bench). Each figure is the best of
# RUNS runs (5 unless given).
set -euo pipefail
build=$1 runs=${2:-5}
program=$build/recipe-book
floor=$build/bench/floor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

# best_time COMMAND... < input: the best wall time in nanoseconds of RUNS runs, each with its
# output going into a pipe.
best_time() {
    local best= start end
    for ((i = 0; i < runs; ++i)); do
        start=$(now)
        "$@" < "$input" | cat > /dev/null
        end=$(now)
        if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
    done
    echo "$best"
}

peak_kib() {
    /usr/bin/time -f %M -o "$work/peak" "$@" < "$input" > /dev/null
    cat "$work/peak"
}

ms() { awk -v ns="$1" 'BEGIN { printf "%.1f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

session() {
    local name=$1 recipes=$2 ingredients=$3 lookups=$4
    input=$work/$name.in expected=$work/$name.out
    local questions
    questions=$("$build/bench/make-session" "$recipes" "$ingredients" "$lookups" "$input" "$expected")
    local in_mib out_mib
    in_mib=$(awk -v b="$(stat -c %s "$input")" 'BEGIN { printf "%.1f", b / 1048576 }')
    out_mib=$(awk -v b="$(stat -c %s "$expected")" 'BEGIN { printf "%.1f", b / 1048576 }')
    echo "== $name: $recipes recipes of $ingredients ingredients, $lookups look-ups;" \
         "$questions questions, $in_mib MiB in, $out_mib MiB out"

    local program_ns block_ns piece_ns
    "$program" < "$input" | cmp -s - "$expected" || { echo "FAIL: the program's output differs"; exit 1; }
    program_ns=$(best_time "$program")
    block_ns=$(best_time "$floor" block "$expected")
    piece_ns=$(best_time "$floor" piece "$expected")
    local peak
    peak=$(peak_kib "$program")

    echo "program      $(ms "$program_ns")," \
         "$(awk -v ns="$program_ns" -v q="$questions" 'BEGIN { printf "%.0f ns", ns / q }')" \
         "per question, peak $((peak / 1024)) MiB" \
         "(limit 2 x the typed bytes + 16 MiB: $(((2 * $(stat -c %s "$input") / 1024 + 16384) / 1024)) MiB)"
    echo "block floor  $(ms "$block_ns"); program / block floor = $(ratio "$program_ns" "$block_ns")"
    echo "piece floor  $(ms "$piece_ns"); program / piece floor = $(ratio "$program_ns" "$piece_ns")"
}

session bulk 20000 10 20000
session many 1000000 0 0
