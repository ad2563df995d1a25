// The browser page has no memory card, and its mixer no music decoders: the
// player never finds a track, and one it were handed would be refused.
#include "MusicStream.h"

#include <SDL.h>

TMusicStream *MusicLoad(const char *path)
{
    SDL_SetError("no music in the browser");
    return NULL;
}

void MusicPlay(TMusicStream *m)
{
}

int MusicPlaying()
{
    return 0;
}

void MusicHalt()
{
}

void MusicFree(TMusicStream *m)
{
}

int MusicRead(TMusicStream *m, int16_t *out, int n)
{
    return 0;
}
