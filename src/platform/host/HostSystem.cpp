// The desktop machine: the upper-memory window, the data folder and the way
// out.
#include "Platform.h"
#include "Config.h"
#include "GP2xUpperMemory.h"
#include "host/Host.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
    HostPresentPreInit();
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
    HostPresentClose();
    // There is no console menu program here: main returns and the process ends.
}
