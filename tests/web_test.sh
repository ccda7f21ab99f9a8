#!/usr/bin/env bash
# Builds the browser page with Emscripten in its own tree and plays it in
# headless Chromium against the replay tool.
#   web_test.sh SOURCE_DIR BUILD_DIR REPLAY [--shots DIR]
set -euo pipefail
src="$1" out="$2" replay="$3"
shift 3
emcmake cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j 4
exec node "$src/tests/web_e2e.js" --page "$out/page" --replay "$replay" \
  --script "$src/tests/golden/mash.txt" "$@"
