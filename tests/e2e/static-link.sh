#!/usr/bin/env bash
# recipe-book.exe must run with nothing beside it: it may import only DLLs that every Windows
# installation has (the kernel, the user interface library and the C runtime), never the
# compiler's runtime DLLs (libstdc++, libgcc, libwinpthread).
#
#   static-link.sh OBJDUMP PROGRAM.exe
set -u

objdump=$1 program=$2

if [ ! -f "$program" ]; then
    echo "missing: $program"
    exit 1
fi
if ! imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p'); then
    echo "$objdump -p $program failed"
    exit 1
fi
if [ -z "$imports" ]; then
    echo "no imported DLLs found in $program"
    exit 1
fi

echo "imported DLLs:"
echo "$imports"

failed=0
while IFS= read -r dll; do
    lower=$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')
    case $lower in
    kernel32.dll | user32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
    *)
        echo "not a system DLL: $dll"
        failed=1
        ;;
    esac
done <<<"$imports"
exit "$failed"
