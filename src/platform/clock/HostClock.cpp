// The real clock and event queue.
#include "Platform.h"

#ifndef __EMSCRIPTEN__
#include <time.h>
#endif

Uint32 PlatformTicks()
{
    return SDL_GetTicks();
}

// The last NAP_MARGIN_MS of a frame's wait pass in naps of NAP_US: one sleep
// to the deadline may wake a millisecond late and start the frame late, a
// spin holds a core. The browser has no timer that fine (a page's shorter
// waits take 4 ms), but its sleeps wake only a few tenths of a millisecond
// late: it sleeps to the last millisecond and waits that out as it comes.
#ifdef __EMSCRIPTEN__
#define NAP_MARGIN_MS 1
#else
#define NAP_MARGIN_MS 2
#endif
#define NAP_US 250

static void Nap()
{
#ifndef __EMSCRIPTEN__
    struct timespec t = { 0, NAP_US * 1000L };
    nanosleep(&t, NULL);
#endif
}

void PlatformWaitUntil(Uint32 tick)
{
    for (;;) {
        Sint32 left = (Sint32)(tick - SDL_GetTicks());
        if (left <= 0)
            return;
        if (left > NAP_MARGIN_MS)
            SDL_Delay(left - NAP_MARGIN_MS);
        else
            Nap();
    }
}

void PlatformDelay(Uint32 ms)
{
    SDL_Delay(ms);
}

// Raw events become button events; one raw event may give two (a stick that
// turns from one direction to another), so the extra ones wait here.
int PlatformPollEvent(SDL_Event *ev)
{
    static SDL_Event pending[4];
    static int npending, next;
    for (;;) {
        if (next < npending) {
            *ev = pending[next++];
            return 1;
        }
        SDL_Event raw;
        if (!SDL_PollEvent(&raw))
            return 0;
        npending = PlatformTranslateEvent(&raw, pending, 4);
        next = 0;
    }
}
