#!/bin/sh
# Fails when a built program or DLL imports anything but Windows' own DLLs,
# such as the compiler's run-time DLLs, which a bare Windows does not have.
# Usage: check-static-imports.sh OBJDUMP BUILD_DIR
set -eu
objdump=$1
build=$2
status=0
checked=0
for module in $(find "$build" \( -name '*.exe' -o -name '*.dll' -o -name '*.spi' \) -type f \
                    ! -path '*/CMakeFiles/*' ! -path '*/wine/*'); do
    checked=$((checked + 1))
    for dll in $("$objdump" -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        case $(echo "$dll" | tr 'A-Z' 'a-z') in
        kernel32.dll | user32.dll | advapi32.dll | gdi32.dll | shell32.dll | ole32.dll | \
        comctl32.dll | comdlg32.dll | msvcrt.dll | shlwapi.dll | wtsapi32.dll | api-ms-win-*.dll) ;;
        dephelper.dll)
            # The test plug-in that must find a DLL of its own beside it.
            [ "$(basename "$module")" = needsdep.spi ] || { echo "$module imports $dll"; status=1; }
            ;;
        *)
            echo "$module imports $dll"
            status=1
            ;;
        esac
    done
done
if [ "$checked" -eq 0 ]; then
    echo "no modules found in $build"
    exit 1
fi
echo "$checked modules checked"
exit $status
