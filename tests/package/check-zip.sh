#!/usr/bin/env bash
# Builds the Windows .zip with the README's package command and runs the example dialogue with
# the recipe-book.exe taken out of it, under wine, byte for byte.
#
#   check-zip.sh SOURCE_DIR VERSION WORK_DIR CASES_DIR RUN_CASE
set -euo pipefail
source_dir=$1 version=$2 work=$3 cases=$4 run_case=$5

cd "$source_dir"
cmake --workflow --preset package-windows > "$work.log" 2>&1 || { cat "$work.log"; exit 1; }
zip=build/windows/recipe-book-${version}-win64.zip

rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work"
unzip -l "$zip"
root=$work/recipe-book-${version}-win64
for file in recipe-book.exe README.md LICENSE; do
    [ -f "$root/$file" ] || { echo "FAIL: no $file in the .zip"; exit 1; }
done
exec bash "$run_case" wine "$root/recipe-book.exe" "$cases/example_run.in" \
    "$cases/example_run.out" "$work/example_run.out"
