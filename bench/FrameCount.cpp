// Counts instructions per play frame under callgrind (bench/callgrind.sh
// runs it): the real play loop's whole frame, each part of the frame as the
// game composes it, and the same frame with SDL 1.2's blitter. Collection
// is switched on only around what is counted, and only on this thread (the
// mixer's thread is never counted); each count ends in a dump named after it.
//
//   ppframecount [scalar|sse2|avx2]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <valgrind/callgrind.h>

#include "BenchWorld.h"
#include "GP2xUpperMemory.h"
#include "Main.h"
#include "soft/SoftBlit.h"
#include "script/ScriptClock.h"

#define WARM_FRAMES 260
#define COUNTED_FRAMES 100

static int FrameCount;

// Collection runs from the end of the last warm-up frame to the end of the
// last counted one.
static void CountFrames()
{
    FrameCount++;
    if (FrameCount == WARM_FRAMES || FrameCount == WARM_FRAMES + COUNTED_FRAMES)
        CALLGRIND_TOGGLE_COLLECT;
    if (FrameCount == WARM_FRAMES + COUNTED_FRAMES) {
        CALLGRIND_DUMP_STATS_AT("playlevel");
        bVoteForLove = 0;
    }
}

static int CountPlayLevel()
{
    FrameCount = 0;
    return BenchPlayLevel(CountFrames) && FrameCount == WARM_FRAMES + COUNTED_FRAMES;
}

enum { PART_MOTION, PART_BACKDROP, PART_MUSIC, PART_DOTS, PART_HUD, PART_FLIP, PART_WHOLE, PARTS };
static const char *const PartName[PARTS] = { "motion", "backdrop", "music", "dots", "hud", "flip", "composed" };

// Frames composed by the game's own calls (or with SDL's blits), counting
// one part of them; every count starts from the same world.
static int CountParts(bool sdl)
{
    for (int part = 0; part < PARTS; part++) {
        FrameParts f;
        srandom(1);
        if (!BenchReadyLevel(&f.backdrop, &f.field))
            return 0;
        // A frame whose dots reach no force counts none of the force pass.
        if (BenchInReach() <= 0) {
            fprintf(stderr, "no dot within reach of a force\n");
            return 0;
        }
        if (part == 0 && !sdl)
            printf("in reach: %.2f of the force tests, %d dots on the screen\n", BenchInReach(),
                   BenchOnScreen(PlayView(f.backdrop)));
        if (sdl)
            SdlFrameOpen(&f);
        for (int frame = 0; frame < COUNTED_FRAMES; frame++) {
#define COUNT(p, call)                    \
    do {                                  \
        if (part == (p) || part == PART_WHOLE) \
            CALLGRIND_TOGGLE_COLLECT;     \
        call;                             \
        if (part == (p) || part == PART_WHOLE) \
            CALLGRIND_TOGGLE_COLLECT;     \
    } while (0)
            COUNT(PART_MOTION, FrameMotion(&f));
            COUNT(PART_BACKDROP, FrameBackdrop(&f));
            COUNT(PART_MUSIC, FrameMusic(&f));
            COUNT(PART_DOTS, FrameDots(&f));
            COUNT(PART_HUD, FrameHud(&f));
            COUNT(PART_FLIP, FrameFlip(&f));
        }
        char name[64];
        snprintf(name, sizeof(name), "%s_%s", sdl ? "sdl" : "ours", PartName[part]);
        CALLGRIND_DUMP_STATS_AT(name);
        if (sdl)
            SdlFrameClose();
        delete f.backdrop;
        delete f.field;
        CleanupMap();
    }
    return 1;
}

// One full-screen keyed copy, ours and SDL's, for each spread of the key
// (none, half at random, every other pixel, all), and memcpy of the bytes.
#define COPIES 10

static void KeyedPicture(Surface *s, int spread)
{
    srandom(7);
    for (int i = 0; i < s->Width * s->Height; i++) {
        bool key = spread == 3 || (spread == 1 && (random() & 1)) || (spread == 2 && (i & 1));
        s->Pixels[i] = key ? COLOUR_KEY : (uint16_t)(random() % 0xF000);
    }
}

#define COUNT_COPIES(name, call)         \
    do {                                 \
        CALLGRIND_TOGGLE_COLLECT;        \
        for (int i = 0; i < COPIES; i++) \
            call;                        \
        CALLGRIND_TOGGLE_COLLECT;        \
        CALLGRIND_DUMP_STATS_AT(name);   \
    } while (0)

static void CountCopies()
{
    static const char *const spreads[] = { "none", "half", "alternate", "all" };
    Surface *pic = new Surface(SCREEN_W, SCREEN_H);
    SDL_Surface *target = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 16, 0xF800, 0x07E0, 0x001F, 0);
    for (int spread = 0; spread < 4; spread++) {
        KeyedPicture(pic, spread);
        SDL_Surface *keyed = SdlCopyOf(pic), *rle = SdlCopyOf(pic);
        SDL_SetColorKey(keyed, SDL_SRCCOLORKEY, COLOUR_KEY);
        SDL_SetColorKey(rle, SDL_SRCCOLORKEY | SDL_RLEACCEL, COLOUR_KEY);
        SDL_BlitSurface(rle, NULL, target, NULL);   // the encoding is not counted
        char name[64];
        snprintf(name, sizeof(name), "copy_%s_ours", spreads[spread]);
        COUNT_COPIES(name, DrawBackground(pic, TVector(0, 0)));
        snprintf(name, sizeof(name), "copy_%s_sdl", spreads[spread]);
        COUNT_COPIES(name, SDL_BlitSurface(keyed, NULL, target, NULL));
        snprintf(name, sizeof(name), "copy_%s_sdl_rle", spreads[spread]);
        COUNT_COPIES(name, SDL_BlitSurface(rle, NULL, target, NULL));
        SDL_FreeSurface(keyed);
        SDL_FreeSurface(rle);
    }
    COUNT_COPIES("copy_memcpy", memcpy(UpperMem + BACKBUFFER_OFFSET, pic->Pixels, SCREEN_BYTES));
    SDL_FreeSurface(target);
    delete pic;
}

int main(int argc, char **argv)
{
    if (!BenchStart()) {
        fprintf(stderr, "the game cannot start here\n");
        return 1;
    }
    if (argc > 1) {
        int want = -1;
        for (int p = 0; p < SOFTBLIT_PATHS; p++)
            if (strcmp(argv[1], SoftBlitName(p)) == 0)
                want = p;
        if (want < 0 || SoftBlitUse(want) != want) {
            fprintf(stderr, "no path %s here\n", argv[1]);
            return 2;
        }
    }
    printf("level: %s\n", BenchLevelText().c_str());
    printf("path: %s\n", SoftBlitName(SoftBlitPath()));
    printf("frames: %d\n", COUNTED_FRAMES);
    printf("copies: %d\n", COPIES);
    CountCopies();
    int ok = CountPlayLevel() && CountParts(false) && CountParts(true);
    BenchStop();
    return ok ? 0 : 1;
}
