// The real clock and event queue.
#include "Platform.h"

Uint32 PlatformTicks()
{
    return SDL_GetTicks();
}

// Sleeps through most of the wait and spins only the last millisecond, so a
// frame starts on time without holding a core busy.
void PlatformWaitUntil(Uint32 tick)
{
    for (;;) {
        Sint32 left = (Sint32)(tick - SDL_GetTicks());
        if (left <= 0)
            return;
        if (left > 2)
            SDL_Delay(left - 2);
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
