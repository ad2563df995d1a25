#!/bin/sh
# Builds the libFuzzer targets (fuzz/) and runs every one of them from its
# corpus for SECONDS seconds (default 60), side by side. Any crash, hang,
# leak or failed check stops that target, leaves its input in the target's
# run folder and makes the script fail.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]      targets: pack picture script zipstream music
#
#   PP_FUZZ_BUILD    build folder (default: build-fuzz in the repository)
#   PP_FUZZ_WORKERS  fuzzing processes per target: a number for all of them,
#                    or per target, e.g. "pack=2 picture=2 script=6 zipstream=4"
#   PP_FUZZ_RUNS     stop each target after this many inputs in all (shared
#                    out among its processes), or at SECONDS, whichever is first
#   PP_FUZZ_FLAGS    further libFuzzer flags
#
# The corpora grow in BUILD/corpus/TARGET and are kept between runs; the
# seeds are written by the build (BUILD/seeds). See docs/robustness.md.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECS="${1:-60}"
[ $# -gt 0 ] && shift
TARGETS="${*:-pack picture script zipstream music}"
BUILD="${PP_FUZZ_BUILD:-$ROOT/build-fuzz}"

workers_for() {
    n=$(echo " ${PP_FUZZ_WORKERS:-1} " | tr ' ' '\n' | sed -n "s/^$1=//p")
    [ -z "$n" ] && n=$(echo "${PP_FUZZ_WORKERS:-1}" | grep -E '^[0-9]+$' || echo 1)
    echo "$n"
}

# The encoders make the music seeds.
PP_EXTRA_PKGS="clang libclang-rt-14-dev sox lame vorbis-tools" scripts/setup.sh

# The game build's Lua source and shipped packs, when there is one.
if [ -z "$PP_LUA_TARBALL" ] && [ -f "$ROOT/build/deps/lua5.1_5.1.5.orig.tar.gz" ]; then
    export PP_LUA_TARBALL="$ROOT/build/deps/lua5.1_5.1.5.orig.tar.gz"
fi
SEEDPACKS=""
[ -d "$ROOT/build/game/packs" ] && SEEDPACKS="$ROOT/build/game/packs"

mkdir -p "$BUILD"
if ! { CC=clang CXX=clang++ cmake -S fuzz -B "$BUILD" -DPP_SEED_PACKS="$SEEDPACKS" &&
       cmake --build "$BUILD" -j"$(nproc)"; } > "$BUILD/build.log" 2>&1; then
    cat "$BUILD/build.log"
    echo "fuzz: the build failed"
    exit 1
fi

# Each target runs in a folder of its own, whose packs/ lies in memory where
# the machine has /dev/shm.
run_target() {
    t=$1
    dir="$BUILD/run/$t"
    mkdir -p "$dir" "$BUILD/corpus/$t"
    rm -f "$dir"/fuzz-*.log
    if [ ! -e "$dir/packs" ]; then
        if [ -d /dev/shm ] && [ -w /dev/shm ]; then
            ln -s "$(mktemp -d /dev/shm/ppfuzz-packs.XXXXXX)" "$dir/packs"
        else
            mkdir "$dir/packs"
        fi
    fi
    case $t in
        script) dict="-dict=$ROOT/fuzz/script.dict" ;;
        pack|picture) dict="-dict=$ROOT/fuzz/picture.dict" ;;
        music) dict="-dict=$ROOT/fuzz/music.dict" ;;
        *) dict="" ;;
    esac
    # malloc_limit_mb: a picture upper memory can hold needs far less, so a
    # bigger single allocation is a finding; close_fd_mask: the game's own
    # lines stay out of the log (the sanitizers still report).
    set -- -max_total_time="$SECS" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
        -close_fd_mask=3 -print_final_stats=1 $dict $PP_FUZZ_FLAGS
    w=$(workers_for "$t")
    [ -n "$PP_FUZZ_RUNS" ] && set -- "$@" -runs=$(( (PP_FUZZ_RUNS + w - 1) / w ))
    [ "$w" -gt 1 ] && set -- "$@" -jobs="$w" -workers="$w"
    (cd "$dir" && nice "$BUILD/fuzz_$t" "$@" "$BUILD/corpus/$t" "$BUILD/seeds/$t" \
        > "$dir/fuzz.log" 2>&1)
}

# A smaller quarantine keeps many processes within the machine's memory.
export ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

pids=""
for t in $TARGETS; do
    [ -x "$BUILD/fuzz_$t" ] || { echo "fuzz: no target $t" >&2; exit 2; }
    run_target "$t" &
    pids="$pids $!"
done

pass=0; fail=0; i=0
for t in $TARGETS; do
    i=$((i + 1))
    pid=$(echo $pids | cut -d' ' -f$i)
    if wait "$pid"; then status=ok; pass=$((pass + 1)); else status=FAILED; fail=$((fail + 1)); fi
    dir="$BUILD/run/$t"
    # With several processes the main log repeats each worker's log.
    logs="$dir/fuzz.log"
    ls "$dir"/fuzz-*.log >/dev/null 2>&1 && logs=$(ls "$dir"/fuzz-*.log)
    runs=$(cat $logs | awk '/stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
    printf 'fuzz %-10s %s: %s runs (%s process(es), at most %s s)\n' "$t" "$status" "$runs" \
        "$(workers_for "$t")" "$SECS"
    if [ "$status" != ok ]; then
        grep -h -E "ERROR|SUMMARY|fuzz check failed|Test unit written|runtime error" \
            "$dir/fuzz.log" "$dir"/fuzz-*.log 2>/dev/null | head -20
        echo "  (log: $dir/fuzz.log)"
    fi
done
echo "fuzz: $pass passed, $fail failed"
[ "$fail" = 0 ]
