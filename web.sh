#!/usr/bin/env bash
# Builds the game as a static web page into build-web/page (index.html, the
# program as .js + .wasm, the sounds), installing what is missing first.
# Serve that folder with any static web server, for example:
#   python3 -m http.server --bind 127.0.0.1 --directory build-web/page 8000
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/deps.sh web
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web
echo "The page is in build-web/page/: python3 -m http.server --bind 127.0.0.1 --directory build-web/page 8000"
