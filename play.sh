#!/usr/bin/env bash
# Installs what building and playing needs, builds only the game (no tests or
# benchmarks) and starts it in its window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/deps.sh play
# Its own tree: the test suite's build/ has the tests switched on.
cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTORVALUNE_TESTS=OFF -DTORVALUNE_BENCH=OFF >/dev/null
cmake --build build-play --parallel "$(nproc)" --target torvalune
# The game reads data/ and keeps high_score.txt in its working directory.
exec build-play/desktop/torvalune "$@"
