/*
 * Brings the game up headless once per process, then runs inputs against a world put back to known
 * values. FuzzStart has to run before the rest: it fills StartBlocks, the baseline that
 * FuzzCheckBlocks compares with, and OwnFiles, the names that FuzzPackName hands out. FuzzPlay
 * runs one pack through MainLoop and then checks for leftovers, and a failed check ends in abort
 * so that the fuzzer sees a crash.
 */
#include "FuzzGame.h"

#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Font.h"
#include "GP2xBase.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Main.h"
#include "Vector.h"
#include "script/ScriptClock.h"

static int32_t StartBlocks[UPPER_BLOCKS];
static char OwnFiles[3][64];

// The game reads packs from packs/ below the working folder, which is the
// fuzzer's own (its corpus and crash files are named relative to it), so
// every process writes packs of its own there and removes them at the end.
static void RemoveOwnFiles()
{
    for (int i = 0; i < 3; i++) {
        char path[80];
        snprintf(path, sizeof(path), "packs/%s", OwnFiles[i]);
        unlink(path);
    }
}

const char *FuzzPackName(int which)
{
    return OwnFiles[which];
}

void FuzzFail(const char *what)
{
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

void FuzzStart(bool font)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("PP_MUSIC_DIR", "", 1);   // no music: the player's calls then do nothing
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0 || !SDL_SetVideoMode(320, 240, 16, 0))
        FuzzFail("SDL start-up");
    InitGP2xSurface();
    InitUpperMem();
    LoadSinCosTable();

    if (font) {
        char here[4096];
        if (!getcwd(here, sizeof(here)) || chdir(PP_FUZZ_GAME_DIR) != 0)
            FuzzFail("entering the game folder");
        InitFont();
        if (!Font || !Font->Pixels)
            FuzzFail("loading the font sheet");
        // The pack paths are relative, so the working folder must be restored before packs/ is
        // made below.
        if (chdir(here) != 0)
            FuzzFail("leaving the game folder");
    }
    // Copied after the optional font load, so blocks the font holds belong to the baseline and do
    // not count as a leak.
    memcpy(StartBlocks, TakenSize, sizeof(StartBlocks));

    mkdir("packs", 0755);
    for (int i = 0; i < 3; i++)
        snprintf(OwnFiles[i], sizeof(OwnFiles[i]), "fuzz%d-%d.zip", (int)getpid(), i);
    atexit(RemoveOwnFiles);

    if (!getenv("PP_FUZZ_VERBOSE")) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            fflush(stdout);
            // Only descriptor 1 is redirected, so messages from FuzzFail still reach stderr. The
            // flush before it sends text already buffered to the old output.
            dup2(null, 1);
            close(null);
        }
    }
}

void FuzzFreshWorld()
{
    CleanupMap();
    StartLoc = TVector(0, 0);
    StartDir = StartDirRnd = StartSpeed = Wrap = 0;
    RestartCount = FinishCount = 0;
    SuccesRate = 0;
    LevelName[0] = 0;
    LevelNum = 1;
    MainQuit = 0;
    srand(12345);
}

void FuzzCheckBlocks(const char *step)
{
    if (memcmp(StartBlocks, TakenSize, sizeof(StartBlocks)) != 0)
        FuzzFail(step);
}

void FuzzPlay(const char *pack, int frames)
{
    snprintf(LoadPack, sizeof(LoadPack), "%s", pack);
    ScriptReset();
    ScriptQuit(frames);
    MainLoop();
    ScriptReset();
    if (!DotList.empty() || !ForceList.empty())
        FuzzFail("the level left dots or forces behind");
    FuzzCheckBlocks("a level left upper memory taken");
}
