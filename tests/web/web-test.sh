#!/bin/sh
# The browser machine's key and mouse mapping (keys-test.cpp, native), then
# the browser build, served on 127.0.0.1 by ./web.sh --serve as a player
# serves it, and played in headless Chromium by page-test.js.
# Usage: tests/web/web-test.sh   (from anywhere; builds into build-web)
set -eu
cd "$(dirname "$0")/../.."
HERE=tests/web
PP_EXTRA_PKGS="chromium imagemagick ${PP_EXTRA_PKGS:-}" scripts/setup.sh
WORK=$(mktemp -d)
SPID=""
cleanup() {
    [ -n "$SPID" ] && kill "$SPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

c++ -O1 -o "$WORK/keys-test" -Isrc -Isrc/platform $(pkg-config --cflags sdl) "$HERE/keys-test.cpp" \
    src/platform/web/WebInput.cpp src/platform/host/HostInput.cpp $(pkg-config --libs sdl)
"$WORK/keys-test"

# The test's own node packages, installed once from the lock file.
NPM=build-web/npm
if ! cmp -s "$HERE/package-lock.json" "$NPM/package-lock.json" || [ ! -d "$NPM/node_modules" ]; then
    mkdir -p "$NPM"
    cp "$HERE/package.json" "$HERE/package-lock.json" "$NPM/"
    (cd "$NPM" && npm ci --no-audit --no-fund --loglevel=error)
fi

# Port 0: the server takes a free port and says which.
./web.sh --serve 0 >"$WORK/serve.log" 2>&1 &
SPID=$!
PORT=""
for i in $(seq 600); do
    PORT=$(sed -n 's/^Serving HTTP on 127.0.0.1 port \([0-9]*\).*/\1/p' "$WORK/serve.log")
    [ -n "$PORT" ] && break
    kill -0 "$SPID" 2>/dev/null || { cat "$WORK/serve.log"; echo "web-test: FAIL: ./web.sh --serve ended"; exit 1; }
    sleep 0.5
done
[ -n "$PORT" ] || { cat "$WORK/serve.log"; echo "web-test: FAIL: the server never said its port"; exit 1; }

/usr/bin/convert build/game/gfx/splash.png -depth 8 "rgb:$WORK/splash.rgb"
/usr/bin/convert build/game/gfx/tinyfont.bmp -depth 8 "rgb:$WORK/font.rgb"
NODE_PATH="$PWD/$NPM/node_modules" node "$HERE/page-test.js" "http://127.0.0.1:$PORT/" "$WORK" \
    "$WORK/splash.rgb" "$WORK/font.rgb"
for f in build-web/game/particlepilgrim.*; do
    echo "web-test: $(basename "$f"): $(stat -c %s "$f") bytes, $(gzip -9c "$f" | wc -c) gzipped"
done
cp "$WORK/web-menu.png" "$WORK/web-level.png" /tmp/ 2>/dev/null || true
