#!/bin/sh
# The installed game in a real X window: the menu drawn where it belongs, a
# pack chosen with the keyboard, a level with its HUD, and the window closed
# as a player closes it, ending the game through its full shutdown.
# Usage: tests/desktop/xvfb-test.sh BUILD_DIR
set -eu
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
XPID=""; GPID=""
cleanup() {
    [ -n "$GPID" ] && kill "$GPID" 2>/dev/null || true
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "xvfb-test: FAIL: $*"; echo "--- game log:"; cat "$WORK/log" 2>/dev/null; exit 1; }

cmake --install "$BUILD" --prefix "$WORK/usr" >/dev/null
cc -O2 -o "$WORK/wmclose" "$HERE/wmclose.c" -lX11

# A display of our own.
for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || { DISP=":$n"; break; }
done
Xvfb "$DISP" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
export DISPLAY="$DISP"
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Started from an unrelated folder: the game finds its own data.
cd /
SDL_AUDIODRIVER=dummy PP_MUSIC_DIR= "$WORK/usr/games/particlepilgrim" >"$WORK/log" 2>&1 &
GPID=$!

waitfor() {
    for i in $(seq 100); do
        grep -q "$1" "$WORK/log" && return 0
        kill -0 "$GPID" 2>/dev/null || fail "the game ended before \"$1\""
        sleep 0.1
    done
    fail "no \"$1\" in the log"
}
waitfor "Running menu loop..."
sleep 1.5

WIN=$(xdotool search --name '^ParticlePilgrim$' | head -n 1)
[ -n "$WIN" ] || fail "no game window"
GEOM=$(xwininfo -id "$WIN")
W=$(echo "$GEOM" | awk '/Width:/ {print $2}')
H=$(echo "$GEOM" | awk '/Height:/ {print $2}')
X0=$(echo "$GEOM" | awk '/Absolute upper-left X:/ {print $4}')
Y0=$(echo "$GEOM" | awk '/Absolute upper-left Y:/ {print $4}')
S=$((W / 320))
[ "$W" -eq $((320 * S)) ] && [ "$H" -eq $((240 * S)) ] || fail "window ${W}x${H} is not a whole-number scale of 320x240"
[ "$S" -eq 3 ] || fail "a 1280x1024 screen should give scale 3, got $S"

# Share of bright pixels (text) in a rectangle of the game's 320x240 screen.
bright() {
    /usr/bin/convert "$WORK/shot.png" -crop "$(($3 * S))x$(($4 * S))+$((X0 + $1 * S))+$((Y0 + $2 * S))" +repage \
        -colorspace Gray -threshold 70% -format "%[fx:mean]" info:
}
shot() { /usr/bin/import -window root "$WORK/shot.png"; }
drawn() { awk -v v="$(bright "$@")" 'BEGIN { exit !(v > 0.08) }'; }
blank() { awk -v v="$(bright "$@")" 'BEGIN { exit !(v < 0.02) }'; }

shot
drawn 100 0 120 8 || fail "no title on the menu's top row"
drawn 144 204 32 8 || fail "no QUIT on the menu's last row"
blank 100 192 120 8 || fail "the empty row above QUIT is not empty"
cp "$WORK/shot.png" /tmp/particlepilgrim-menu.png 2>/dev/null || true

xdotool windowfocus --sync "$WIN" 2>/dev/null || true
xdotool key --clearmodifiers Return
waitfor "Running main loop..."
sleep 1
shot
drawn 120 0 80 8 || fail "no HUD on the level's top row"
cp "$WORK/shot.png" /tmp/particlepilgrim-level.png 2>/dev/null || true

"$WORK/wmclose" "$WIN"
for i in $(seq 100); do kill -0 "$GPID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$GPID" 2>/dev/null && fail "closing the window did not end the game"
set +e; wait "$GPID"; STATUS=$?; set -e
GPID=""
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
grep -q "^Start...$" "$WORK/log" || fail "no Start... line"
echo "xvfb-test: menu, level and window close all fine (scale $S)"
