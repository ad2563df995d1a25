// The console's folders: the memory card for the music, and the game's own
// folder on the card for the player's packs and progress.
#include "Platform.h"
#include "console/Console.h"

#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

const char *PlatformCardRoot()
{
    return Console.Card;
}

static const char *OnCard(const char *sub, char *out, size_t size)
{
    int n = snprintf(out, size, "%s/%s%s", Console.Card, CONSOLE_GAME_FOLDER, sub);
    return n > 0 && (size_t)n < size ? out : NULL;
}

const char *PlatformPlayerPacks()
{
    static char path[PATH_MAX];
    return OnCard("/packs", path, sizeof(path));
}

// Made when it is missing; a card that cannot take it (none in the slot,
// or read-only) is still answered, and saving there then says why.
const char *PlatformStateDir()
{
    static char path[PATH_MAX];
    if (!OnCard("", path, sizeof(path)))
        return NULL;
    mkdir(path, 0755);
    return path;
}

// The player switches the console off without warning: what was written
// goes to the card now.
void PlatformStateWritten()
{
    sync();
}
