#!/bin/sh
# Plays one short track at every MP3 sample rate from 8 to 48 kHz, mono and
# stereo, as MP3 and as Ogg Vorbis, through SDL_mixer at the game's own mixer
# settings (22050 Hz, signed 16-bit, mono, 1024 samples) on the dummy audio
# driver, each under valgrind; then two MP3s whose format changes after the
# first frame. A track passes when valgrind finds no error and the track
# played to its end. This surveys the mixer itself, not the game's choice of
# what to hand it.
#
#   scripts/music-rates.sh [SECONDS]     (default: 1.5 s tracks)
#
# Prints one line per track and a summary line; exits non-zero if any failed.
set -e
SECS="${1:-1.5}"
RATES="8000 11025 12000 16000 22050 24000 32000 44100 48000"

for tool in cc pkg-config sox lame oggenc valgrind file; do
    command -v "$tool" >/dev/null 2>&1 || { echo "music-rates: $tool is missing" >&2; exit 2; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/ppmusicrates.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# The player: the mixer calls the game makes, nothing else.
cat > "$WORK/play.c" <<'PROG'
#include <SDL.h>
#include <SDL_mixer.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) < 0) {
        printf("SDL_Init: %s\n", SDL_GetError());
        return 2;
    }
    if (Mix_OpenAudio(22050, 0x8010, 1, 1024) < 0) {
        printf("Mix_OpenAudio: %s\n", Mix_GetError());
        return 2;
    }
    Mix_Music *m = Mix_LoadMUS(argv[1]);
    if (!m) {
        printf("Loading music failed: %s\n", Mix_GetError());
        Mix_CloseAudio();
        SDL_Quit();
        return 3;
    }
    Mix_PlayMusic(m, 0);
    Uint32 start = SDL_GetTicks();
    while (Mix_PlayingMusic() && SDL_GetTicks() - start < 60000)
        SDL_Delay(10);
    int played = !Mix_PlayingMusic();
    printf("played for %u ms\n", (unsigned)(SDL_GetTicks() - start));
    Mix_FreeMusic(m);
    Mix_CloseAudio();
    SDL_Quit();
    return played ? 0 : 4;
}
PROG
cc -O1 -g -o "$WORK/play" "$WORK/play.c" $(pkg-config --cflags --libs sdl SDL_mixer)

pass=0; fail=0
# Plays $1 under valgrind and prints one line for it, described by $2.
check() {
    f=$1
    set +e
    SDL_AUDIODRIVER=dummy valgrind -q --error-exitcode=99 --leak-check=no \
        --log-file="$f.vg" "$WORK/play" "$f" > "$f.out" 2>&1
    rc=$?
    set -e
    errs=$(grep -c "^==[0-9]*== [A-Z]" "$f.vg" || true)
    if [ "$rc" = 0 ] && [ "$errs" = 0 ]; then
        result=ok; pass=$((pass + 1))
    else
        result="FAILED (exit $rc, $errs valgrind errors)"; fail=$((fail + 1))
    fi
    printf '%-44s %-22s %s\n' "$2" "$(tr '\n' ' ' < "$f.out")" "$result"
    [ "$result" = ok ] || [ -z "$PP_RATES_VERBOSE" ] || sed -n 1,40p "$f.vg"
}

for rate in $RATES; do
    for ch in 1 2; do
        base="$WORK/tone-$rate-$ch"
        sox -n -q -r "$rate" -c "$ch" -b 16 "$base.wav" synth "$SECS" sine 440 sine 660 vol 0.5
        khz=$(awk "BEGIN { print $rate / 1000 }")
        # lame would otherwise pick its own output rate for some inputs.
        lame --quiet --resample "$khz" "$base.wav" "$base.mp3"
        oggenc -Q -o "$base.ogg" "$base.wav"
        for kind in mp3 ogg; do
            f="$base.$kind"
            got=$(file -b "$f" | grep -o '[0-9.]* k*Hz' | head -1)
            check "$f" "$kind $rate Hz $([ "$ch" = 1 ] && echo mono || echo stereo) (file: ${got:-?})"
        done
    done
done

# The decoder picks its conversion from the first frame only.
cat "$WORK/tone-22050-1.mp3" "$WORK/tone-44100-2.mp3" > "$WORK/change-a.mp3"
check "$WORK/change-a.mp3" "mp3 22050 Hz mono, then 44100 Hz stereo"
cat "$WORK/tone-24000-1.mp3" "$WORK/tone-44100-2.mp3" > "$WORK/change-b.mp3"
check "$WORK/change-b.mp3" "mp3 24000 Hz mono, then 44100 Hz stereo"
echo "music rates: $pass passed, $fail failed"
[ "$fail" = 0 ]
