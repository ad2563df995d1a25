#!/bin/sh
# Instructions per play frame, counted by callgrind: the machine-independent
# figures. Runs ppframecount (built by bench/run.sh or any Release build of
# the project) once for each drawing path the processor has.
#
#   bench/callgrind.sh [BUILD_DIR] [PATH...]      PATH: scalar sse2 avx2
set -eu
build=${1:-/tmp/build-pp-bench}
[ $# -gt 0 ] && shift
paths=${*:-"scalar sse2 avx2"}
counter="$build/bench/ppframecount"
[ -x "$counter" ] || { echo "no $counter: build the project first (bench/run.sh does)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for path in $paths; do
    rm -f "$out"/cg.*
    # Nothing is counted but what the program switches on, on its own thread.
    if ! valgrind --tool=callgrind --collect-atstart=no --dump-instr=no \
            --callgrind-out-file="$out/cg.%p" "$counter" "$path" >"$out/log" 2>"$out/err"; then
        if grep -q "no path" "$out/err"; then
            echo "== $path: not on this processor"
            continue
        fi
        cat "$out/err" >&2
        exit 1
    fi
    frames=$(sed -n 's/^frames: //p' "$out/log")
    copies=$(sed -n 's/^copies: //p' "$out/log")
    echo "== path $path ($(sed -n 's/^level: //p' "$out/log"))"
    sed -n 's/^in reach: /   in reach: /p' "$out/log"
    # Each dump names what it counted; its summary line is the count.
    for f in "$out"/cg.*.*; do
        name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
        ir=$(sed -n 's/^summary: //p' "$f")
        echo "$name $ir"
    done | sort -t' ' -k1,1 | while read -r name ir; do
        case $name in
        copy_*) per=$copies; unit="per full-screen copy" ;;
        *) per=$frames; unit="per frame" ;;
        esac
        printf '  %-24s %10d instructions %s\n' "$name" $((ir / per)) "$unit"
    done
done
