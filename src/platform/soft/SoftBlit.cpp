// The display backend without a blitter: every blitter operation is done at
// once by the CPU, so waiting and flushing have nothing to do.
#include "Platform.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"

#include <string.h>

void InitGP2xSurface() {}
void DestroyGP2xSurface() {}

void BackendFill(Surface *t, int x1, int y1, int x2, int y2, int colour)
{
    uint16_t c = (uint16_t)colour;
    for (int y = y1; y <= y2; y++) {
        uint16_t *row = t->Pixels + y * t->Width;
        for (int x = x1; x <= x2; x++)
            row[x] = c;
    }
}

void BackendCopy(const Surface *s, int sx, int sy, int w, int h, Surface *t, int dx, int dy)
{
    for (int j = 0; j < h; j++) {
        const uint16_t *src = s->Pixels + (sy + j) * s->Width + sx;
        uint16_t *dst = t->Pixels + (dy + j) * t->Width + dx;
        for (int i = 0; i < w; i++)
            if (src[i] != COLOUR_KEY)
                dst[i] = src[i];
    }
}

// The back buffer goes to the frame buffer, which the display shows.
void BackendFlip()
{
    uint16_t *fb = (uint16_t *)(UpperMem + FRAMEBUFFER_OFFSET);
    memcpy(fb, UpperMem + BACKBUFFER_OFFSET, 320 * 240 * 2);
    PlatformPresent(fb);
}

void BackendWait() {}
void BackendFlush(const Surface *s) {}
