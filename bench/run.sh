#!/bin/sh
# Builds a Release tree and prints every figure: the Google Benchmark run
# (copies, glyphs, motion step, whole frames, level loading, and how they
# stand against the targets), the instruction counts of callgrind.sh, and
# the whole game's CPU in a real window (window.sh) on each way of
# presenting a frame.
#
#   bench/run.sh [BUILD_DIR] [ppbench options...]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=/tmp/build-pp-bench
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    build=$1
    shift
fi
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target particlepilgrim ppbench ppframecount >/dev/null
# Five repetitions, of which the fastest is shown and summed up: on a busy
# machine the slower ones carry other programs' work.
"$build/bench/ppbench" --benchmark_min_time=0.2 --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_color=false "$@" |
    grep -v -E '_(mean|median|stddev|cv) '
echo
echo "Instruction counts (callgrind)"
"$src/bench/callgrind.sh" "$build"
echo
echo "The game in a real window (bench/window.sh)"
echo "-- as it runs here"
"$src/bench/window.sh" "$build"
echo "-- SDL presenting, with its OpenGL renderer (SDL_RENDER_DRIVER=opengl)"
SDL_RENDER_DRIVER=opengl "$src/bench/window.sh" "$build"
echo "-- SDL presenting, with its software renderer (SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)"
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "$src/bench/window.sh" "$build"
