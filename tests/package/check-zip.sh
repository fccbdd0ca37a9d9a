#!/usr/bin/env bash
# Builds a Windows .zip with the README's package command and runs the example dialogue with
# the recipe-book.exe taken out of it, under wine, byte for byte.
#
#   check-zip.sh SOURCE_DIR PRESET ZIP WORK_DIR CASES_DIR RUN_CASE
#
# PRESET is the workflow preset that makes the .zip, ZIP its path in SOURCE_DIR; the .zip holds
# one folder, named as the .zip without .zip.
set -euo pipefail
source_dir=$1 preset=$2 zip=$3 work=$4 cases=$5 run_case=$6

cd "$source_dir"
cmake --workflow --preset "$preset" > "$work.log" 2>&1 || { cat "$work.log"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work"
unzip -l "$zip"
root=$work/$(basename "$zip" .zip)
for file in recipe-book.exe README.md LICENSE; do
    [ -f "$root/$file" ] || { echo "FAIL: no $file in the .zip"; exit 1; }
done
exec bash "$run_case" wine "$root/recipe-book.exe" "$cases/example_run.in" \
    "$cases/example_run.out" "$work/example_run.out"
