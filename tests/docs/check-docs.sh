#!/usr/bin/env bash
# Checks that the user's documents show the program as it is:
# - each picture in README.md, a fenced block after a line "<!-- screen: FILE -->", is the screen
#   FILE holds (an expected screen of the console tests: its rows, without the final "cursor"
#   line and the blank rows at the bottom);
# - each text that the manual page quotes as the program's own, \(lq "TEXT" \(rq, is a line the
#   program prints in one of the end-to-end tests' expected outputs or screens, blank for blank
#   (a text that ends in a blank, as the reply marker does: the start of one); \(aq is the
#   apostrophe.
#
#   check-docs.sh SOURCE_DIR
set -euo pipefail
cd "$1"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# The rows of a screen as a picture shows them.
rows_of_screen() {
    sed '$d' "$1" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

pictures=0
while IFS= read -r file; do
    pictures=$((pictures + 1))
    [ -f "$file" ] || { fail "README.md shows $file, which does not exist"; continue; }
    picture=$(awk -v marker="<!-- screen: $file -->" '
        $0 == marker { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' README.md)
    if [ "$picture" != "$(rows_of_screen "$file")" ]; then
        fail "the picture of $file in README.md is not that screen:"
        diff <(rows_of_screen "$file") <(printf '%s\n' "$picture") || true
    fi
done < <(sed -n 's/^<!-- screen: \(.*\) -->$/\1/p' README.md)
[ "$pictures" -gt 0 ] || fail "README.md shows no screen"

outputs=$(cat tests/e2e/cases/*.out tests/e2e/cases/*.pane tests/e2e/console/screens/*.txt |
    tr -d '\r')
quotes=0
while IFS= read -r text; do
    quotes=$((quotes + 1))
    awk -v text="$text" '
        $0 == text || (text ~ / $/ && index($0, text) == 1) { found = 1; exit }
        END { exit !found }' <<<"$outputs" || fail "the manual page quotes \"$text\", which the program does not print"
done < <(sed -n 's/.*\\(lq "\([^"]*\)" \\(rq.*/\1/p' doc/recipe-book.1 | sed "s/\\\\(aq/'/g")
[ "$quotes" -gt 0 ] || fail "the manual page quotes nothing of the program's"

[ "$failed" -eq 0 ] && echo "the README's pictures and the manual page's quotes are the program's"
exit "$failed"
