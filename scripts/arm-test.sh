#!/bin/sh
# Cross-builds the portable core and the console's machine layer for 32-bit
# ARM with Debian's toolchain and runs their tests under qemu-arm; compiles
# the whole game as the console build makes it, against the SDL 1.2 headers.
# Usage: scripts/arm-test.sh [build folder]
set -e
cd "$(dirname "$0")/.."
PP_EXTRA_PKGS="g++-arm-linux-gnueabi qemu-user-static $PP_EXTRA_PKGS" scripts/setup.sh
dir="${1:-build-arm}"
# The Lua source is fetched once; a desktop build's copy will do.
if [ -z "$PP_LUA_TARBALL" ] && [ -f build/deps/lua5.1_5.1.5.orig.tar.gz ]; then
    PP_LUA_TARBALL="$PWD/build/deps/lua5.1_5.1.5.orig.tar.gz"
    export PP_LUA_TARBALL
fi
cmake -S tests/arm -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm.cmake" >/dev/null
cmake --build "$dir" -j"$(nproc)"
cd "$dir" && ctest --output-on-failure
