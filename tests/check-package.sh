#!/bin/sh
# Makes the users' ZIP from the build tree into a folder of its own and checks
# that it holds what a user needs and nothing else: the English guide
# readme.txt in UTF-8 with a byte-order mark, the Japanese readme.ja.txt in
# code page 932, both with CRLF, and no text in them that a user on Windows
# cannot follow (links, pictures, the developers' part).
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
fail() {
    echo "$*"
    status=1
}
for entry in "$@"; do
    [ -f "$top/$entry" ] || fail "missing from the ZIP: $entry"
done
expected=$(printf '%s\n' "$@" | sort)
actual=$(cd "$top" && find . -type f | sed 's|^\./||' | sort)
[ "$expected" = "$actual" ] || fail "the ZIP holds other files than: $*
it holds: $actual"

all_crlf() {
    lines=$(wc -l <"$1")
    crlf=$(grep -c "$(printf '\r')\$" "$1" || true)
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] && [ -z "$(tail -c 1 "$1" | tr -d '\n')" ] ||
        fail "$(basename "$1"): $crlf of $lines lines end in CRLF"
}

ja=$top/readme.ja.txt
if [ -f "$ja" ]; then
    iconv -f CP932 -t UTF-8 "$ja" >/dev/null || fail "readme.ja.txt is not code page 932"
    all_crlf "$ja"
    iconv -f CP932 -t UTF-8 "$ja" | grep -q 'アンインストール' || fail "readme.ja.txt lacks its Japanese text"
fi

guide=$top/readme.txt
if [ -f "$guide" ]; then
    [ "$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "readme.txt does not begin with a UTF-8 byte-order mark"
    iconv -f UTF-8 -t UTF-8 "$guide" >/dev/null || fail "readme.txt is not UTF-8"
    all_crlf "$guide"
    text=$(tr -d '\r' <"$guide")
    for part in 'Using it on Windows' 'The companion in the notification area' 'The settings dialog' \
                'Command line' 'Uninstalling' '終了' 'ログオン時に壁紙を変更する'; do
        printf '%s\n' "$text" | grep -q -F "$part" || fail "readme.txt lacks \"$part\""
    done
    # What a text file cannot follow, and what only the repository has.
    for dead in '](' '<img' '<!--' '.md' '.png' 'docs/' 'http' '`'; do
        found=$(printf '%s\n' "$text" | grep -n -F -- "$dead" || true)
        [ -z "$found" ] || fail "readme.txt: a reference a user cannot follow ($dead):
$found"
    done
    for developer in 'For developers' 'scripts/' 'cmake' 'ctest' 'bench/' 'tests/' 'Quick start'; do
        found=$(printf '%s\n' "$text" | grep -n -i -F -- "$developer" || true)
        [ -z "$found" ] || fail "readme.txt: the developers' part ($developer):
$found"
    done
    # Every file of the ZIP is named in the guide.
    for entry in "$@"; do
        name=$(printf '%s' "$entry" | tr / '\\')
        printf '%s\n' "$text" | grep -q -F -- "$name" || fail "readme.txt does not name $name"
    done
fi
# Both guides name the folder that the ZIP unpacks to.
folder=$(basename "$top")
for guide in readme.txt readme.ja.txt; do
    [ -f "$top/$guide" ] && grep -q -F "$folder" "$top/$guide" || fail "$guide does not name the folder $folder"
done
[ $status -eq 0 ] && echo "$(basename "$zip"): $# entries present"
exit $status
