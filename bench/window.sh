#!/bin/sh
# The game a player runs, in a real X window: Xvfb at 1280 x 1024 (so the
# window is 3x), no music, the game's own loop in the menu and in the first
# level. Prints, beside the frames shown each second of a sample, the CPU of the whole
# process (utime + stime of all its threads, from /proc) per frame and as a
# share of one core, the number of threads, and the load average.
#
#   bench/window.sh BUILD_DIR [SECONDS] [ROUNDS]
#
# Variables set for the run reach the game (SDL_RENDER_DRIVER=... and the
# like), so other presentation paths can be measured beside ours.
set -eu
build=$(cd "${1:?usage: bench/window.sh BUILD_DIR [SECONDS] [ROUNDS]}" && pwd)
secs=${2:-10}
rounds=${3:-1}
game="$build/game/particlepilgrim"
[ -x "$game" ] || { echo "window: no $game: build the project first" >&2; exit 1; }
for tool in Xvfb xdpyinfo xdotool; do
    command -v $tool >/dev/null || { echo "window: $tool is not installed (scripts/setup.sh --tests)"; exit 0; }
done

work=$(mktemp -d)
xpid=""; gpid=""
cleanup() {
    [ -n "$gpid" ] && kill "$gpid" 2>/dev/null || true
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb 150 199
xpid=$XVFB_PID

hz=$(getconf CLK_TCK)
# utime + stime, in clock ticks, of every thread the process has had.
ticks() { awk '{ print $14 + $15 }' "/proc/$gpid/stat"; }
waitfor() {
    for i in $(seq 150); do
        grep -q "$1" "$work/log" && return 0
        kill -0 "$gpid" 2>/dev/null || { echo "window: the game ended before \"$1\""; cat "$work/log"; exit 1; }
        sleep 0.1
    done
    echo "window: no \"$1\" in the log"; exit 1
}

# One sample: CPU ticks and frames shown a second over secs seconds.
sample() {
    lines0=$(wc -l <"$work/log")
    t0=$(ticks)
    s0=$(date +%s.%N)
    sleep "$secs"
    t1=$(ticks)
    s1=$(date +%s.%N)
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$gpid/status")
    load=$(cut -d' ' -f1 /proc/loadavg)
    fps=$(tail -n +$((lines0 + 1)) "$work/log" | sed -n 's/^Shown: //p' | tr '\n' ' ')
    awk -v what="$1" -v t="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" -v fps="$fps" \
        -v threads="$threads" -v load="$load" 'BEGIN {
        n = split(fps, f, " "); sum = 0
        for (i = 1; i <= n; i++) sum += f[i]
        rate = n ? sum / n : 0
        wall = s1 - s0; cpu = t / hz
        frames = rate * wall
        printf "%-6s FPS %-24s %5.1f %% of a core, %6.3f ms CPU a frame, %2d threads (load %s)\n",
            what, fps, 100 * cpu / wall, frames ? 1000 * cpu / frames : 0, threads, load
    }'
}

cd /
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} PP_MUSIC_DIR= PP_PRESENT_LOG=1 "$game" >"$work/log" 2>&1 &
gpid=$!
waitfor "Running menu loop..."
sleep 2
r=0
while [ $r -lt "$rounds" ]; do sample menu; r=$((r + 1)); done
xdotool key --clearmodifiers Return
waitfor "Running main loop..."
sleep 2
r=0
while [ $r -lt "$rounds" ]; do sample level; r=$((r + 1)); done
kill -TERM "$gpid"
for i in $(seq 50); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.1; done
gpid=""
