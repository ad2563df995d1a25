#include "ToolBase.h"
#include "GP2xBase.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Vector.h"

#include <SDL.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ExeDir()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return ".";
    exe[n] = 0;
    char *slash = strrchr(exe, '/');
    if (slash)
        *slash = 0;
    return exe;
}

static int IsDir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The tools live in the build's tools/ folder beside game/; an installed
// copy may sit right in the data folder.
std::string FindGameDir()
{
    std::string exe = ExeDir();
    const char *cand[] = { "/../game", "", "/../share/games/particlepilgrim" };
    for (unsigned i = 0; i < sizeof(cand) / sizeof(cand[0]); i++) {
        std::string dir = exe + cand[i];
        if (IsDir(dir + "/gfx"))
            return dir;
    }
#ifdef PP_GAME_DIR
    if (IsDir(std::string(PP_GAME_DIR) + "/gfx"))
        return PP_GAME_DIR;
#endif
    return "";
}

int HeadlessStart()
{
    setvbuf(stdout, NULL, _IOLBF, 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Nothing reads the quit event SDL would make of a signal: let Ctrl-C
    // and kill end a headless tool at once.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    // An empty music folder switches the search off: a track found on this
    // machine would take random numbers from the simulation.
    setenv("PP_MUSIC_DIR", "", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 0;
    }
    Screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, 0);
    if (!Screen) {
        fprintf(stderr, "Couldn't set %dx%dx16 video mode: %s\n", SCREEN_W, SCREEN_H, SDL_GetError());
        return 0;
    }
    InitGP2xSurface();
    InitUpperMem();
    LoadSinCosTable();
    return 1;
}

const uint16_t *BackBuffer()
{
    return (const uint16_t *)(UpperMem + BACKBUFFER_OFFSET);
}

int ParseInt(const char *s, int32_t *out)
{
    const char *p = s;
    if (*p == '-' || *p == '+')
        p++;
    if (!*p)
        return 0;
    for (const char *q = p; *q; q++)
        if (*q < '0' || *q > '9')
            return 0;
    char *end;
    long long v = strtoll(s, &end, 10);
    if (*end || v < INT32_MIN || v > INT32_MAX)
        return 0;
    *out = (int32_t)v;
    return 1;
}
