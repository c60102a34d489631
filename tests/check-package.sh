#!/bin/sh
# Makes the users' ZIP from the build tree into a folder of its own and checks
# that it holds what a user needs, with readme.txt in code page 932 and CRLF.
# Usage: check-package.sh BUILD_DIR ENTRY...
set -eu
build=$1
shift
out=$build/package-check
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
zip=$(find "$out" -maxdepth 1 -name '*.zip')
[ -n "$zip" ] || { echo "no ZIP made"; exit 1; }
(cd "$out" && cmake -E tar xf "$zip")
top=$out/$(basename "$zip" .zip)
status=0
for entry in "$@"; do
    [ -f "$top/$entry" ] || { echo "missing from the ZIP: $entry"; status=1; }
done
readme=$top/readme.txt
if [ -f "$readme" ]; then
    iconv -f CP932 -t UTF-8 "$readme" >/dev/null || { echo "readme.txt is not code page 932"; status=1; }
    lines=$(wc -l <"$readme")
    crlf=$(grep -c "$(printf '\r')\$" "$readme" || true)
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || { echo "readme.txt: $crlf of $lines lines end in CRLF"; status=1; }
    iconv -f CP932 -t UTF-8 "$readme" | grep -q 'アンインストール' || { echo "readme.txt lacks its Japanese text"; status=1; }
fi
# Both guides name the folder that the ZIP unpacks to.
folder=$(basename "$top")
for guide in readme.txt README.md; do
    [ -f "$top/$guide" ] && grep -q -F "$folder" "$top/$guide" || { echo "$guide does not name the folder $folder"; status=1; }
done
[ $status -eq 0 ] && echo "$(basename "$zip"): $# entries present"
exit $status
