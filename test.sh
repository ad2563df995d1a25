#!/bin/sh
# Sets everything up and runs every test: in the normal build, in a browser
# page, on the console's register backend, on 32-bit ARM, and under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")"
scripts/setup.sh --tests
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
# The other build folders take the Lua source this one fetched.
[ -n "${PP_LUA_TARBALL:-}" ] || export PP_LUA_TARBALL="$PWD/build/deps/lua5.1_5.1.5.orig.tar.gz"
[ -n "${PP_DEB_SOURCE_DIR:-}" ] || export PP_DEB_SOURCE_DIR="$PWD/build/deps"
(cd build && ctest --output-on-failure -j"$jobs")
# The installed game in a real window, and the game built for a browser
# page and played in headless Chromium.
tests/desktop/xvfb-test.sh build
tests/web/web-test.sh

# The console's register backend, driven against our model of its blitter,
# and the portable core built for 32-bit ARM and run under qemu.
cmake -S . -B build-regs -DPP_BACKEND=regs >/dev/null
cmake --build build-regs -j"$jobs"
(cd build-regs && ctest --output-on-failure -j"$jobs")
scripts/arm-test.sh build-arm

# Every fuzz target a minute from its corpus.
scripts/fuzz.sh 60

cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DPP_SANITIZE=ON >/dev/null
cmake --build build-san -j"$jobs"
(cd build-san && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")
