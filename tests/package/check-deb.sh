#!/usr/bin/env bash
# Builds the .deb and the .tar.gz with the README's package command and checks them: the
# control fields, lintian, the manual page, and the example dialogue run by the program from
# each unpacked package, byte for byte.
#
#   check-deb.sh SOURCE_DIR VERSION WORK_DIR CASES_DIR PRESET ARCHITECTURE [EMULATOR...]
#
# PRESET is the workflow preset that makes the packages, in build/PRESET. ARCHITECTURE is the
# Debian architecture the .deb must be for, "host" for this machine's. EMULATOR, if given, is
# the command that runs the packages' program here (a cross build's).
set -euo pipefail
source_dir=$1 version=$2 work=$3 cases=$4 preset=$5 architecture=$6
shift 6
emulator=("$@")
if [ "$architecture" = host ]; then
    architecture=$(dpkg --print-architecture)
fi

cd "$source_dir"
cmake --workflow --preset "$preset" > "$work.log" 2>&1 || { cat "$work.log"; exit 1; }
deb=build/$preset/recipe-book_${version}_${architecture}.deb
tgzs=(build/"$preset"/recipe-book-"${version}"-Linux*.tar.gz)
[ "${#tgzs[@]}" -eq 1 ] && [ -f "${tgzs[0]}" ] || { echo "FAIL: not one .tar.gz: ${tgzs[*]}"; exit 1; }
tgz=${tgzs[0]}

fail() {
    echo "FAIL: $*"
    exit 1
}

field() {
    dpkg-deb --field "$deb" "$1"
}
[ "$(field Package)" = recipe-book ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "Maintainer is '$(field Maintainer)'"
[[ "$(field Depends)" == *libc6* ]] || fail "Depends is '$(field Depends)'"
# A cross build's libraries come from cross packages, whose names are not the target's.
[[ "$(field Depends)" != *-cross* && "$(field Depends)" != *:* ]] ||
    fail "Depends names packages of this machine: '$(field Depends)'"
description=$(field Description)
[ "$(head -n 1 <<<"$description")" = "interactive console recipe book" ] ||
    fail "short description is wrong"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description"
dpkg-deb --info "$deb"

rm -rf "$work"
mkdir -p "$work/deb" "$work/tgz"
dpkg-deb -x "$deb" "$work/deb"
tar -xzf "$tgz" -C "$work/tgz"

for program in "$work/deb/usr/bin/recipe-book" "$work"/tgz/*/bin/recipe-book; do
    "${emulator[@]}" "$program" < "$cases/example_run.in" > "$work/example_run.out"
    cmp "$work/example_run.out" "$cases/example_run.out" || fail "$program: dialogue differs"
done

# What a fresh machine may lack is checked where it is found and named at the end: the test
# then reports itself skipped, with every other check passed.
missing=()
man_page=$work/deb/usr/share/man/man1/recipe-book.1.gz
[ -f "$man_page" ] || fail "no manual page in the package"
if command -v man > /dev/null; then
    MANWIDTH=80 man --warnings -l "$man_page" > "$work/man.txt" 2> "$work/man.err"
    [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "the manual page renders with warnings"; }
    grep -q "EXIT STATUS" "$work/man.txt" || fail "the manual page has no exit status"
else
    missing+=("man (package man-db)")
fi
for doc in copyright changelog.gz README.md LICENSE; do
    [ -f "$work/deb/usr/share/doc/recipe-book/$doc" ] || fail "no $doc in the package"
done

if command -v lintian > /dev/null; then
    lintian --fail-on error --info "$deb" 2>&1 | grep -v 'root privileges' || true
    lintian --fail-on error "$deb" > /dev/null 2>&1 || fail "lintian reports errors"
else
    missing+=("lintian (package lintian)")
fi
if [ "${#missing[@]}" -gt 0 ]; then
    echo "skipped: not found: ${missing[*]}; every other check passed"
    exit 77
fi
echo "the .deb and the .tar.gz pass"
