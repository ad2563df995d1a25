#!/bin/sh
# Builds the game for a browser page into build-web/game (index.html beside
# the .js, .wasm and .data), installing what is missing first:
#   ./web.sh               build
#   ./web.sh --serve [PORT] build, then serve the page on 127.0.0.1 (port 8080)
# The pictures, sounds and packs come from the desktop build in build/,
# which is brought up to date first.
set -e
cd "$(dirname "$0")"
PP_EXTRA_PKGS="emscripten $PP_EXTRA_PKGS" scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target gamedata levelpacks
[ -n "${PP_LUA_TARBALL:-}" ] || export PP_LUA_TARBALL="$PWD/build/deps/lua5.1_5.1.5.orig.tar.gz"

# Debian's emscripten runs its JavaScript tools on the machine's node, which
# need not be Debian's own: it finds Debian's node modules here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S web -B build-web -DPP_DESKTOP_BUILD="$PWD/build" >/dev/null
cmake --build build-web -j"$jobs"

if [ "${1:-}" = "--serve" ]; then
    port="${2:-8080}"
    exec /usr/bin/python3 -u -m http.server --bind 127.0.0.1 --directory build-web/game "$port"
fi
