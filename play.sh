#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in its window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target torvalune
# The game reads data/ and keeps high_score.txt in its working directory.
exec build/desktop/torvalune
