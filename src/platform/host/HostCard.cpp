// The desktop has no memory card: the music comes from the folder named by
// PP_MUSIC_DIR, or else from the user's own music folder.
#include "Platform.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static char CardRoot[PATH_MAX];
static int CardFound;
// The PP_MUSIC_DIR the answer was worked out for (HaveOverride 0: unset), so
// that a change of it is noticed and everything else is read only once.
static char CardOverride[PATH_MAX];
static int HaveOverride = -1;

static int IsDir(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_MUSIC_DIR from user-dirs.dirs: a quoted path, absolute or beginning
// with $HOME, in which a backslash takes the next character as it is.
static int ReadXdgMusicDir(const char *home, char *out, size_t size)
{
    char file[PATH_MAX], line[PATH_MAX + 64];
    const char *config = getenv("XDG_CONFIG_HOME");
    if (config && config[0])
        snprintf(file, sizeof(file), "%s/user-dirs.dirs", config);
    else if (home)
        snprintf(file, sizeof(file), "%s/.config/user-dirs.dirs", home);
    else
        return 0;
    FILE *f = fopen(file, "r");
    if (!f)
        return 0;
    int found = 0;
    while (!found && fgets(line, sizeof(line), f)) {
        const char *p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        if (strncmp(p, "XDG_MUSIC_DIR=\"", 15) != 0)
            continue;
        p += 15;
        size_t n = 0;
        if (strncmp(p, "$HOME", 5) == 0 && (p[5] == '/' || p[5] == '"')) {
            if (!home)
                continue;
            n = snprintf(out, size, "%s", home);
            if (n >= size)
                continue;
            p += 5;
        } else if (*p != '/') {
            continue;
        }
        for (; *p && *p != '"' && n + 1 < size; p++) {
            if (*p == '\\' && p[1])
                p++;
            out[n++] = *p;
        }
        out[n] = 0;
        found = *p == '"';
    }
    fclose(f);
    return found;
}

static void StripSlashes(char *path)
{
    size_t n = strlen(path);
    while (n > 1 && path[n - 1] == '/')
        path[--n] = 0;
}

static void FindCardRoot(const char *override)
{
    CardFound = 0;
    if (override) {
        // Set but empty: the player asked for no music.
        if (!override[0])
            return;
        snprintf(CardRoot, sizeof(CardRoot), "%s", override);
        StripSlashes(CardRoot);
        CardFound = 1;
        return;
    }
    const char *home = getenv("HOME");
    if (home && !home[0])
        home = NULL;
    if (ReadXdgMusicDir(home, CardRoot, sizeof(CardRoot))) {
        StripSlashes(CardRoot);
        // A user folder pointed at the home folder is switched off; searching
        // all of home for music is not what anyone wants.
        char h[PATH_MAX];
        snprintf(h, sizeof(h), "%s", home ? home : "");
        StripSlashes(h);
        if (strcmp(CardRoot, h) == 0)
            return;
    } else if (home) {
        snprintf(CardRoot, sizeof(CardRoot), "%s/Music", home);
        StripSlashes(CardRoot);
    } else {
        return;
    }
    CardFound = IsDir(CardRoot);
}

const char *PlatformCardRoot()
{
    const char *override = getenv("PP_MUSIC_DIR");
    int have = override != NULL;
    if (have != HaveOverride || (have && strcmp(override, CardOverride) != 0)) {
        HaveOverride = have;
        snprintf(CardOverride, sizeof(CardOverride), "%s", have ? override : "");
        FindCardRoot(override);
    }
    return CardFound ? CardRoot : NULL;
}
