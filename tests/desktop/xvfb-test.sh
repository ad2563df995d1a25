#!/bin/sh
# The installed game in a real X window: the menu drawn where it belongs, a
# pack chosen with the keyboard, a level with its HUD, the help over it, the
# menu again with Escape, a pack chosen with the mouse, the overview held
# with Tab, fullscreen and back with and without a window manager, and the
# window closed as a player closes it, ending the game through its full
# shutdown.
# Usage: tests/desktop/xvfb-test.sh BUILD_DIR
set -eu
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
XPID=""; GPID=""; WMPID=""
cleanup() {
    [ -n "$GPID" ] && kill "$GPID" 2>/dev/null || true
    [ -n "$WMPID" ] && kill "$WMPID" 2>/dev/null || true
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "xvfb-test: FAIL: $*"; echo "--- game log:"; cat "$WORK/log" 2>/dev/null; exit 1; }

cmake --install "$BUILD" --prefix "$WORK/usr" >/dev/null
cc -O2 -o "$WORK/wmclose" "$HERE/wmclose.c" -lX11

# A display of our own.
. "$HERE/../../scripts/xvfb.sh"
start_xvfb 90 140
XPID=$XVFB_PID

# Started from an unrelated folder: the game finds its own data.
cd /
SDL_AUDIODRIVER=dummy PP_MUSIC_DIR= "$WORK/usr/games/particlepilgrim" >"$WORK/log" 2>&1 &
GPID=$!

# Waits until the log holds the line $1 ($2 times, default once).
waitfor() {
    for i in $(seq 100); do
        [ "$(grep -c "^$1\$" "$WORK/log")" -ge "${2:-1}" ] && return 0
        kill -0 "$GPID" 2>/dev/null || fail "the game ended before \"$1\" (${2:-1})"
        sleep 0.1
    done
    fail "no \"$1\" (${2:-1}) in the log"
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

# Share of pixels of one colour (within a few steps) in a rectangle.
colour() {
    /usr/bin/convert "$WORK/shot.png" -crop "$(($4 * S))x$(($5 * S))+$((X0 + $2 * S))+$((Y0 + $3 * S))" +repage \
        -fuzz 3% -fill white -opaque "$1" -fill black +opaque white -colorspace Gray -format "%[fx:mean]" info:
}
above() { awk -v v="$1" -v t="$2" 'BEGIN { exit !(v > t) }'; }

# F1 puts the help's dark blue box over the level; Escape takes it away
# and stays in the level.
xdotool key F1
sleep 0.5
shot
above "$(colour "rgb(8,12,57)" 20 60 280 120)" 0.4 || fail "no help over the level after F1"
cp "$WORK/shot.png" /tmp/particlepilgrim-help.png 2>/dev/null || true
xdotool key Escape
sleep 0.5
shot
above "$(colour "rgb(8,12,57)" 20 60 280 120)" 0.05 && fail "Escape did not take the help away"
[ "$(grep -c "^Running menu loop...\$" "$WORK/log")" -eq 1 ] || fail "Escape over the help left the level"

# Escape again: the menu; a click on its second row chooses that pack.
xdotool key Escape
waitfor "Running menu loop..." 2
sleep 0.5
xdotool mousemove $((X0 + 160 * S)) $((Y0 + 40 * S)) click 1
waitfor "Running main loop..." 2
sleep 1

# Tab held: the whole level, its goal outlined in green, which the force's
# view without it does not show.
xdotool keydown Tab
sleep 0.5
shot
xdotool keyup Tab
HELD=$(colour "rgb(0,255,0)" 0 0 320 240)
cp "$WORK/shot.png" /tmp/particlepilgrim-overview.png 2>/dev/null || true
sleep 0.5
shot
above "$HELD" "$(awk -v v="$(colour "rgb(0,255,0)" 0 0 320 240)" 'BEGIN { print v + 0.0005 }')" ||
    fail "no goal outline in the overview"

# Alt+Return: the whole screen, the picture in its middle at the largest
# whole-number scale that fits (4 on 1280x1024, so 32 black rows above
# and below); and back to the window where it was. First without a window
# manager, where the game moves the window itself, then under openbox.
geometry() {
    xwininfo -id "$WIN" | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
fullscreen() {
    windowed=$(geometry)
    xdotool windowfocus --sync "$WIN" 2>/dev/null || true
    xdotool key --clearmodifiers alt+Return
    sleep 1.5
    [ "$(geometry)" = "0 0 1280 1024" ] || fail "fullscreen $1 is $(geometry), not the whole screen"
    shot
    (S=4 X0=0 Y0=32; drawn 120 0 80 8) || fail "no HUD atop the picture in fullscreen $1"
    (S=1 X0=0 Y0=0; blank 0 0 1280 32 && blank 0 992 1280 32) || fail "no black border in fullscreen $1"
    cp "$WORK/shot.png" /tmp/particlepilgrim-fullscreen.png 2>/dev/null || true
    xdotool key --clearmodifiers alt+Return
    sleep 1.5
    [ "$(geometry)" = "$windowed" ] || fail "back from fullscreen $1 the window is $(geometry), not $windowed"
    shot
    drawn 120 0 80 8 || fail "no HUD in the window again $1"
}
fullscreen "without a window manager"
openbox >/dev/null 2>&1 &
WMPID=$!
sleep 1.5
X0=$(xwininfo -id "$WIN" | awk '/Absolute upper-left X:/ {print $4}')
Y0=$(xwininfo -id "$WIN" | awk '/Absolute upper-left Y:/ {print $4}')
fullscreen "under openbox"

"$WORK/wmclose" "$WIN"
for i in $(seq 100); do kill -0 "$GPID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$GPID" 2>/dev/null && fail "closing the window did not end the game"
set +e; wait "$GPID"; STATUS=$?; set -e
GPID=""
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
grep -q "^Start...$" "$WORK/log" || fail "no Start... line"
echo "xvfb-test: menu, level, help, mouse, overview, fullscreen with and without a window manager and window close all fine (scale $S)"
