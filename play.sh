#!/bin/sh
# Sets everything up, builds, and starts the game with the bundled packs.
set -e
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
cd build/game
exec ./particlepilgrim
