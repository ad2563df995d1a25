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

static void Put16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void Put32(uint8_t *p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

int WriteBmp565(const char *path, const uint16_t *pixels, int w, int h, int pitch)
{
    int rowBytes = (w * 3 + 3) & ~3;
    uint8_t head[54] = { 'B', 'M' };
    Put32(head + 2, 54 + (uint32_t)rowBytes * h);
    Put32(head + 10, 54);
    Put32(head + 14, 40);
    Put32(head + 18, (uint32_t)w);
    Put32(head + 22, (uint32_t)h);
    Put16(head + 26, 1);
    Put16(head + 28, 24);
    Put32(head + 34, (uint32_t)rowBytes * h);
    FILE *f = fopen(path, "wb");
    if (!f)
        return 0;
    fwrite(head, 1, sizeof(head), f);
    uint8_t *row = (uint8_t *)calloc(1, rowBytes);
    // Bottom-up rows; each 5- or 6-bit field widened by repeating its top bits.
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++) {
            unsigned p = pixels[y * pitch + x];
            unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            row[3 * x] = (uint8_t)(b << 3 | b >> 2);
            row[3 * x + 1] = (uint8_t)(g << 2 | g >> 4);
            row[3 * x + 2] = (uint8_t)(r << 3 | r >> 2);
        }
        fwrite(row, 1, rowBytes, f);
    }
    free(row);
    return fclose(f) == 0;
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
