// The desktop machine: the upper-memory window, the data folder, the window,
// the memory card folder and the way out.
#include "Platform.h"
#include "Config.h"
#include "GP2xUpperMemory.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static SDL_Surface *HostScreen;

static int IsDataDir(const char *dir)
{
    char path[PATH_MAX + 8];
    struct stat st;
    if (snprintf(path, sizeof(path), "%s/gfx", dir) >= (int)sizeof(path))
        return 0;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The game opens its files relative to the working folder. When that folder
// holds no data, move to the data beside the binary: the build's game folder,
// or an installed share/ tree, wherever the install was put.
static void EnterDataDir()
{
    char exe[PATH_MAX], cand[PATH_MAX + 64];
    if (IsDataDir("."))
        return;
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return;
    exe[n] = 0;
    char *slash = strrchr(exe, '/');
    if (!slash)
        return;
    *slash = 0;
    const char *rel[] = { "", "/../share/games/particlepilgrim", "/../share/particlepilgrim" };
    for (unsigned i = 0; i < sizeof(rel) / sizeof(rel[0]); i++) {
        snprintf(cand, sizeof(cand), "%s%s", exe, rel[i]);
        if (IsDataDir(cand) && chdir(cand) == 0)
            return;
    }
}

void PlatformPreInit()
{
    // Log lines reach a pipe or a file as they happen.
    setvbuf(stdout, NULL, _IOLBF, 0);
    EnterDataDir();
    // A player's own setting wins over ours.
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
}

// The largest whole-number scale of the screen that fits the desktop,
// leaving room for the window's frame.
void PlatformBeforeVideo()
{
    if (getenv("SDL12COMPAT_WINDOW_SCALING"))
        return;
    const SDL_VideoInfo *vi = SDL_GetVideoInfo();
    int scale = 1;
    if (vi && vi->current_w > 0 && vi->current_h > 0) {
        int sx = (vi->current_w - 16) / SCREEN_W, sy = (vi->current_h - 64) / SCREEN_H;
        scale = sx < sy ? sx : sy;
        if (scale < 1)
            scale = 1;
    }
    char buf[16];
    snprintf(buf, sizeof(buf), "%d", scale);
    setenv("SDL12COMPAT_WINDOW_SCALING", buf, 1);
}

void PlatformVideoReady(SDL_Surface *screen)
{
    HostScreen = screen;
    SDL_WM_SetCaption("ParticlePilgrim", "ParticlePilgrim");
}

void PlatformToggleFullscreen()
{
    if (HostScreen)
        SDL_WM_ToggleFullScreen(HostScreen);
}

// Any 32 MB the process owns will do; bus addresses are computed from offsets.
void *PlatformMapUpperMem(int *fd)
{
    static void *window;
    *fd = -1;
    if (!window) {
        window = mmap(NULL, UPPER_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (window == MAP_FAILED)
            window = NULL;
    }
    return window;
}

void PlatformUnmapUpperMem(int fd)
{
    // The window stays mapped until the process ends, as on the console.
}

void PlatformExitToMenu()
{
    // There is no console menu program here: main returns and the process ends.
}

void PlatformPresent(const uint16_t *frame)
{
    if (!HostScreen)
        return;
    if (SDL_MUSTLOCK(HostScreen))
        SDL_LockSurface(HostScreen);
    for (int y = 0; y < SCREEN_H; y++)
        memcpy((uint8_t *)HostScreen->pixels + y * HostScreen->pitch, frame + y * SCREEN_W, SCREEN_W * 2);
    if (SDL_MUSTLOCK(HostScreen))
        SDL_UnlockSurface(HostScreen);
    SDL_Flip(HostScreen);
}
