// The desktop window: its whole-number scale of the screen, fullscreen and
// back, and presenting each frame.
//
// Two ways to present. On an X server without a GPU the frame is scaled
// here and put on the window through shared memory (HostX11.cpp), which
// costs one pass over the window's pixels. Otherwise SDL presents it:
// sdl12-compat hands the 320 x 240 frame to SDL 2's renderer, which scales
// it on the GPU. A player who sets how SDL presents (a renderer, a scaling
// method, a fractional scale) gets SDL's way as set.
//
// The SDL 1.2 screen is the game's 320 x 240 in a window of a whole-number
// scale. In fullscreen it is the display's size divided by the largest
// scale that fits, with the picture in its middle, so that SDL scales it by
// a whole number too; pointer positions arrive in its pixels.
#include "Platform.h"
#include "Config.h"
#include "host/Host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static SDL_Surface *HostScreen;
static int DesktopW, DesktopH;
static int Fullscreen;
static int OwnPresent;       // the X11 way, not SDL's
static int PlayerPresents;   // the player set how SDL presents

// What a player may set to have SDL present as they choose.
static const char *const PresentSettings[] = {
    "SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION", "SDL_RENDER_SCALE_QUALITY", "SDL12COMPAT_SCALE_METHOD",
};

// The player's window scale, when it is a whole number.
static int PlayerScale()
{
    const char *s = getenv("SDL12COMPAT_WINDOW_SCALING");
    char *end;
    long v = s ? strtol(s, &end, 10) : 0;
    return s && *end == 0 && v >= 1 && v <= 64 ? (int)v : 0;
}

void HostPresentPreInit()
{
    for (unsigned i = 0; i < sizeof(PresentSettings) / sizeof(PresentSettings[0]); i++)
        if (getenv(PresentSettings[i]))
            PlayerPresents = 1;
    if (getenv("SDL12COMPAT_WINDOW_SCALING") && !PlayerScale())
        PlayerPresents = 1;
    // Sharp pixels, unless the player asks otherwise.
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
}

int HostScaleFor(int w, int h)
{
    int sx = w / SCREEN_W, sy = h / SCREEN_H;
    int s = sx < sy ? sx : sy;
    return s < 1 ? 1 : s;
}

// The largest whole-number scale of the screen that fits the desktop,
// leaving room for the window's frame; and the way to present.
void PlatformBeforeVideo()
{
    const SDL_VideoInfo *vi = SDL_GetVideoInfo();
    if (vi && vi->current_w > 0 && vi->current_h > 0) {
        DesktopW = vi->current_w;
        DesktopH = vi->current_h;
    }
    if (!getenv("SDL12COMPAT_WINDOW_SCALING")) {
        int scale = DesktopW > 0 ? HostScaleFor(DesktopW - 16, DesktopH - 64) : 1;
        char buf[16];
        snprintf(buf, sizeof(buf), "%d", scale);
        setenv("SDL12COMPAT_WINDOW_SCALING", buf, 1);
    }
    char driver[32] = "";
    SDL_VideoDriverName(driver, sizeof(driver));
    OwnPresent = strcmp(driver, "x11") == 0 && X11Open() && !PlayerPresents && !X11HasGpu();
    if (OwnPresent) {
        // SDL's renderer then never draws; the software one costs nothing
        // idle, where OpenGL would start a thread for every core.
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    }
}

static void Blank(SDL_Surface *s)
{
    if (s)
        SDL_FillRect(s, NULL, 0);
}

void PlatformVideoReady(SDL_Surface *screen)
{
    HostScreen = screen;
    Blank(screen);
    SDL_WM_SetCaption("ParticlePilgrim", "ParticlePilgrim");
    X11Find();
    // No shared memory with the server, or pixels of another kind: SDL
    // presents, with its software renderer.
    if (OwnPresent && !X11StartPresent())
        OwnPresent = 0;
}

void PlatformToggleFullscreen()
{
    if (!HostScreen)
        return;
    SDL_Surface *s;
    if (!Fullscreen && DesktopW >= SCREEN_W && DesktopH >= SCREEN_H) {
        int scale = HostScaleFor(DesktopW, DesktopH);
        s = SDL_SetVideoMode(DesktopW / scale, DesktopH / scale, 16, SDL_FULLSCREEN);
        if (s)
            Fullscreen = 1;
    } else {
        s = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, 0);
        if (s)
            Fullscreen = 0;
    }
    if (!s)
        return;
    HostScreen = s;
    Blank(s);
    X11Find();
    X11Cover(Fullscreen, DesktopW, DesktopH);
}

// A pointer position on the SDL screen, in the game's screen pixels.
void HostPointToScreen(int *x, int *y)
{
    if (HostScreen) {
        *x -= (HostScreen->w - SCREEN_W) / 2;
        *y -= (HostScreen->h - SCREEN_H) / 2;
    }
}

// For the window benchmark, which needs the menu's frame rate too: with
// PP_PRESENT_LOG set, a line a second says how many frames were shown.
static void CountPresent()
{
    static int on = -1, count;
    static Uint32 next;
    if (on < 0)
        on = getenv("PP_PRESENT_LOG") != NULL;
    if (!on)
        return;
    count++;
    Uint32 now = SDL_GetTicks();
    if (now >= next) {
        if (next)
            printf("Shown: %i\n", count);
        count = 0;
        next = now + 1000;
    }
}

void PlatformPresent(const uint16_t *frame)
{
    if (!HostScreen)
        return;
    CountPresent();
    if (OwnPresent) {
        if (X11Present(frame))
            return;
        OwnPresent = 0;   // SDL presents from now on, with its software renderer
    }
    int x0 = (HostScreen->w - SCREEN_W) / 2, y0 = (HostScreen->h - SCREEN_H) / 2;
    if (SDL_MUSTLOCK(HostScreen))
        SDL_LockSurface(HostScreen);
    for (int y = 0; y < SCREEN_H; y++)
        memcpy((uint8_t *)HostScreen->pixels + (y0 + y) * HostScreen->pitch + x0 * 2, frame + y * SCREEN_W,
               SCREEN_W * 2);
    if (SDL_MUSTLOCK(HostScreen))
        SDL_UnlockSurface(HostScreen);
    SDL_Flip(HostScreen);
}

void HostPresentClose()
{
    HostScreen = NULL;
    X11Close();
}
