#!/bin/sh
# Redraws the screenshots from the button scripts beside this file.
# usage: docs/screenshots/make.sh path/to/torvalune-replay
set -e
replay=${1:?usage: make.sh path/to/torvalune-replay}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/a" "$tmp/b" "$tmp/c"
"$replay" --seed 3 --input "$here/round1.txt" --frames "$tmp/a" --frame-at 50,490,11236,13320
"$replay" --seed 5 --input "$here/round2.txt" --frames "$tmp/b" --frame-at 400
"$replay" --seed 3 --input "$here/game-over.txt" --frames "$tmp/c" --frame-at 2900
mv "$tmp/a/frame-50.png" "$here/title.png"
mv "$tmp/b/frame-400.png" "$here/early-play.png"
mv "$tmp/a/frame-490.png" "$here/chain.png"
mv "$tmp/a/frame-11236.png" "$here/shield.png"
mv "$tmp/a/frame-13320.png" "$here/clear.png"
mv "$tmp/c/frame-2900.png" "$here/game-over.png"
