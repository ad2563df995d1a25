// pp-play: plays a pack from any path in a window, for level authors.
//
//   pp-play PACK [LEVEL]
//
// Starts at LEVEL (default 1); a won level moves on to the next, SELECT
// restarts, START (or the desktop's back key) leaves. When the pack file changes on disk the current
// level is loaded afresh from it, so an edit shows at once; a level that
// does not load waits for the next change. A level the pack does not have
// ends it with status 1.
#include "Font.h"
#include "GP2xBase.h"
#include "Music.h"
#include "Platform.h"
#include "ToolBase.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <unzip.h>

static char PackPath[4096];

struct Stamp {
    long long sec, nsec, size, inode;
    bool operator==(const Stamp &o) const
    {
        return sec == o.sec && nsec == o.nsec && size == o.size && inode == o.inode;
    }
    bool operator!=(const Stamp &o) const { return !(*this == o); }
};

static Stamp PackStamp()
{
    struct stat st;
    Stamp s = { -1, -1, -1, -1 };
    if (stat(PackPath, &st) == 0)
        s = { (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec, (long long)st.st_size,
              (long long)st.st_ino };
    return s;
}

static Stamp Loaded, Seen;

// A changed stamp counts once it has held still between two looks, so a
// pack being written is not read half done.
static int PackChanged()
{
    Stamp now = PackStamp();
    if (now == Loaded) {
        Seen = now;
        return 0;
    }
    if (now != Seen) {
        Seen = now;
        return 0;
    }
    return 1;
}

static void WatchPack()
{
    static int frames;
    if (++frames % 15 != 0 || !PackChanged())
        return;
    printf("pp-play: %s changed, loading level %d again\n", PackPath, LevelNum);
    ReloadLevel = 1;
    bVoteForLove = 0;
}

// The levels of the pack, counted as the game finds them: 1, 2, ... up to
// the first without a backdrop.
static int Levels()
{
    unzFile zip = unzOpen(PackPath);
    int n = 0;
    if (!zip)
        return 0;
    for (;;) {
        char name[32];
        snprintf(name, sizeof(name), "level%db.bmp", n + 1);
        if (unzLocateFile(zip, name, 2) != UNZ_OK)
            break;
        n++;
    }
    unzClose(zip);
    return n;
}

// Between a failed load and the next change: 0 when the player leaves.
static int WaitForChange()
{
    for (;;) {
        SDL_Event ev;
        while (PlatformPollEvent(&ev)) {
            if (ev.type == SDL_QUIT) {
                MainQuit = 1;
                return 0;
            }
            if (ev.type == SDL_JOYBUTTONDOWN && (ev.jbutton.button == BTN_START || ev.jbutton.button == BTN_BACK))
                return 0;
        }
        PlatformDelay(250);
        if (PackChanged())
            return 1;
    }
}

int main(int argc, char **argv)
{
    int32_t level = 1;
    if (argc < 2 || argc > 3 || (argc == 3 && (!ParseInt(argv[2], &level) || level < 1))) {
        fprintf(stderr, "usage: pp-play PACK [LEVEL]\n");
        return 2;
    }
    if (!realpath(argv[1], PackPath)) {
        fprintf(stderr, "pp-play: cannot find %s\n", argv[1]);
        return 1;
    }
    // The font and the sounds are the game's: start in its folder.
    std::string game = FindGameDir();
    if (game.empty() || chdir(game.c_str()) != 0)
        fprintf(stderr, "pp-play: no game folder found: no font and no sounds\n");
    InitGP2x();
    srandom((unsigned)time(NULL));
    InitFont();
    LoadSinCosTable();
    InitSounds();

    OnFrame = WatchPack;
    MainQuit = 0;
    LevelNum = level;
    int status = 0, won = 0;
    for (;;) {
        Surface *backdrop, *field;
        Loaded = Seen = PackStamp();
        if (!LoadPackLevel(PackPath, LevelNum, &backdrop, &field)) {
            // After a win the pack has simply run out; a level asked for
            // that the pack lacks is the author's mistake.
            if (LevelError.Code == LOAD_NO_BACKDROP && won) {
                printf("pp-play: that was the last level of %s\n", PackPath);
                break;
            }
            if (LevelError.Code == LOAD_NO_BACKDROP) {
                int levels = Levels();
                printf("pp-play: %s has no level %d: it has %s\n", PackPath, LevelNum,
                       Count(levels, "level").c_str());
                status = 1;
                break;
            }
            printf("pp-play: level %d did not load; waiting for %s to change\n", LevelNum, PackPath);
            if (!WaitForChange())
                break;
            continue;
        }
        printf("pp-play: level %d: %s\n", LevelNum, LevelName);
        int played = LevelNum;
        PlayLevel(backdrop, field);
        won = ReloadLevel && LevelNum != played;
        delete backdrop;
        delete field;
        CleanupMap();
        if (MainQuit || !ReloadLevel)
            break;
    }
    OnFrame = NULL;

    DestroySounds();
    DestroyFont();
    DestroyGP2x();
    return status;
}
