// The browser machine: the game's files preloaded at WEB_DATA_DIR, the
// player's progress at WEB_STATE_DIR kept in the browser's storage, upper
// memory inside the module's own memory, the frame shown on the page's
// canvas, and a page that says so when the game has ended. SDL runs on its
// dummy video driver, which keeps the screen in memory; the page is the
// real screen.
#include "Platform.h"
#include "Config.h"
#include "GP2xUpperMemory.h"
#include "host/Host.h"
#include "web/Web.h"

#include <emscripten.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void PlatformPreInit()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (chdir(WEB_DATA_DIR) != 0)
        printf("No game data at %s\n", WEB_DATA_DIR);
    PageInit(SCREEN_W, SCREEN_H);
    // Read in while the splash shows.
    PageStateOpen(WEB_STATE_DIR);
}

void PlatformBeforeVideo()
{
}

void PlatformVideoReady(SDL_Surface *screen)
{
}

void PlatformToggleFullscreen()
{
    PageToggleFullscreen();
}

// The window is part of the module's memory from the start, zeroed as a
// fresh mapping is.
void *PlatformMapUpperMem(int *fd)
{
    static uint8_t window[UPPER_SIZE] __attribute__((aligned(4096)));
    *fd = -1;
    return window;
}

void PlatformUnmapUpperMem(int fd)
{
}

// Music comes from the card; the browser has none.
const char *PlatformCardRoot()
{
    return NULL;
}

// The page brings the bundled packs only.
const char *PlatformPlayerPacks()
{
    return NULL;
}

// Nothing is read from the folder before the browser's storage has filled
// it: otherwise the game would see no progress and then write that back.
const char *PlatformStateDir()
{
    while (!PageStateReady())
        emscripten_sleep(WEB_STATE_WAIT_MS);
    return WEB_STATE_DIR;
}

void PlatformStateWritten()
{
    PageStateWritten();
}

void PlatformExitToMenu()
{
    PageEnded();
}

// RGB565 to the canvas's RGBA, the low bits filled from the high ones so
// that white stays white. The page then gets a turn with every frame, even
// when the game runs late and its wait for the next frame has nothing left
// to wait: otherwise a slow machine would never see a frame or a key.
void PlatformPresent(const uint16_t *frame)
{
    static uint32_t rgba[SCREEN_W * SCREEN_H];
    for (int i = 0; i < SCREEN_W * SCREEN_H; i++) {
        uint32_t p = frame[i];
        uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        rgba[i] = 0xFF000000u | b << 16 | g << 8 | r;
    }
    PagePresent(rgba);
    emscripten_sleep(0);
}
