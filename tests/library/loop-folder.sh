#!/bin/sh
# Makes (setup) or removes (cleanup) C:\velmora-loop in a build tree's test
# prefix: a picture tree whose symbolic links lead back up (a\up to the top)
# and across (b\a-again to a), which a Windows test under Wine cannot make.
# Usage: loop-folder.sh setup|cleanup STATE_DIR
set -eu
root="$2/prefix/drive_c/velmora-loop"
case "$1" in
setup)
    rm -rf "$root"
    mkdir -p "$root/pictures/a" "$root/pictures/b"
    printf 'BM' >"$root/pictures/top.bmp"
    printf 'BM' >"$root/pictures/a/a.bmp"
    printf 'BM' >"$root/pictures/b/b.bmp"
    ln -s .. "$root/pictures/a/up"
    ln -s ../a "$root/pictures/b/a-again"
    ;;
cleanup)
    rm -rf "$root"
    ;;
*)
    echo "usage: loop-folder.sh setup|cleanup STATE_DIR" >&2
    exit 2
    ;;
esac
