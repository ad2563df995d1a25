// The player's own folders on the desktop, where the XDG base directory
// rules put them: packs under the data home, progress under the state home.
#include "Platform.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// The game's folder below each home.
#define HOST_GAME_FOLDER "particlepilgrim"

// $VAR/sub, or $HOME/fallback/sub when VAR is unset; a relative path in
// either is to be ignored, as the rules say. 0 when neither gives one.
static int XdgPath(const char *var, const char *fallback, const char *sub, char *out, size_t size)
{
    const char *base = getenv(var), *home = getenv("HOME");
    int n;
    if (base && base[0] == '/')
        n = snprintf(out, size, "%s/%s", base, sub);
    else if (home && home[0] == '/')
        n = snprintf(out, size, "%s/%s/%s", home, fallback, sub);
    else
        return 0;
    return n > 0 && (size_t)n < size;
}

// Every missing folder of path, private to the player as the rules ask.
static int MakeFolders(char *path)
{
    for (char *p = path + 1;; p++) {
        if (*p != '/' && *p != 0)
            continue;
        char c = *p;
        *p = 0;
        int ok = mkdir(path, 0700) == 0 || errno == EEXIST;
        *p = c;
        if (!ok || c == 0)
            return ok;
    }
}

const char *PlatformPlayerPacks()
{
    static char path[PATH_MAX];
    return XdgPath("XDG_DATA_HOME", ".local/share", HOST_GAME_FOLDER "/packs", path, sizeof(path)) ? path : NULL;
}

// A folder that cannot be made is still answered: saving there then says why.
const char *PlatformStateDir()
{
    static char path[PATH_MAX];
    if (!XdgPath("XDG_STATE_HOME", ".local/state", HOST_GAME_FOLDER, path, sizeof(path)))
        return NULL;
    MakeFolders(path);
    return path;
}

void PlatformStateWritten()
{
    // The file system keeps what was renamed into place.
}
