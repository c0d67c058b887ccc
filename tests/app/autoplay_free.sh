#!/bin/sh
# Free mode opens once level 4 is passed: one fresh profile plays levels 1-4, then free mode.
set -eu
pounce=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$pounce" autoplay --levels 1-4 --data-dir "$dir" --log-level error
"$pounce" autoplay --free --data-dir "$dir" --log-level error
