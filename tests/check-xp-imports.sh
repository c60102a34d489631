#!/bin/sh
# Fails when a shipped module cannot start on Windows XP SP3: when it imports
# a function that is not in the list of functions known to exist there (such
# as Vista's GetTickCount64, which the posix thread model pulls in), imports
# by ordinal, or its PE header asks for another Windows version than 5.1.
# Usage: check-xp-imports.sh OBJDUMP FUNCTION_LIST MODULE...
set -eu
objdump=$1
list=$2
shift 2
status=0
for module in "$@"; do
    dump=$("$objdump" -p "$module")
    for field in MajorSubsystemVersion MinorSubsystemVersion MajorOSystemVersion MinorOSystemVersion; do
        value=$(printf '%s\n' "$dump" | awk -v f="$field" '$1 == f { print $2 }')
        case $field in Major*) want=5 ;; *) want=1 ;; esac
        if [ "$value" != "$want" ]; then
            echo "$module: $field is $value, not $want"
            status=1
        fi
    done
    imports=$(printf '%s\n' "$dump" | awk '
        /^The Import Tables/ { inside = 1; next }
        /^The Export Tables/ || /^PE File Base Relocations/ || /^The Delay Import Tables/ { inside = 0 }
        !inside { next }
        /DLL Name:/ { dll = tolower($3); next }
        /^\t[0-9a-f]+\t/ {
            if (NF >= 3) print dll, $3; else print dll, "(by ordinal " $2 ")"
        }')
    if [ -z "$imports" ]; then
        echo "$module: no imports found"
        status=1
        continue
    fi
    missing=$(printf '%s\n' "$imports" | sort -u | grep -vxF -f "$list" || true)
    if [ -n "$missing" ]; then
        printf '%s\n' "$missing" | sed "s|^|$module imports, not known on Windows XP SP3: |"
        status=1
    fi
    echo "$module: $(printf '%s\n' "$imports" | sort -u | wc -l) imports checked"
done
exit $status
