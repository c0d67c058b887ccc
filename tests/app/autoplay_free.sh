#!/bin/sh
# Free mode opens once level 4 is passed: one fresh profile plays levels 1-4, then free mode. A video would
# open it too, so the free run must reach it through the open mode button, never through that offer.
set -eu
pounce=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$pounce" autoplay --levels 1-4 --data-dir "$dir" --log-level error
"$pounce" autoplay --free --data-dir "$dir" --log-level debug 2>"$dir/free.log"
grep -q "autoplay: clicked FreeMode on the menu's mode panel" "$dir/free.log"
if grep -q "asked for the video of free mode" "$dir/free.log"; then
    echo "free mode was opened by its video, not by the levels passed" >&2
    exit 1
fi
