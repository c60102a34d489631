#!/bin/sh
# Makes (setup) or removes (cleanup) C:\velmora-readonly in a build tree's
# test prefix: two copies of the program in folders that nothing may write,
# not even root, through the immutable attribute, which Wine cannot bypass.
# with-options\ also holds an option file; each has a writable pictures\
# and spi\ below it for the tests to fill.
# Usage: readonly-folder.sh setup|cleanup STATE_DIR PROGRAM
set -eu
action=$1
root="$2/prefix/drive_c/velmora-readonly"
program=$3

remove() {
    if [ -e "$root" ]; then
        chattr -R -i "$root"
        rm -rf "$root"
    fi
}

case "$action" in
setup)
    remove
    for folder in with-options fresh; do
        mkdir -p "$root/$folder/pictures" "$root/$folder/spi"
        cp "$program" "$root/$folder/Velmora.exe"
    done
    printf '[OPTION]\r\ndir=pictures\r\nplugin=spi\r\nsave=0\r\n' >"$root/with-options/option.ini"
    for folder in with-options fresh; do
        for file in "$root/$folder"/*; do
            if [ -f "$file" ]; then
                chattr +i "$file"
            fi
        done
        chattr +i "$root/$folder"
    done
    ;;
cleanup)
    remove
    ;;
*)
    echo "usage: readonly-folder.sh setup|cleanup STATE_DIR PROGRAM" >&2
    exit 2
    ;;
esac
