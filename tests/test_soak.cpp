// Long play on the scripted clock: the game's own outer loop of menu and
// packs, driven by a player who chooses the packs in turn and, level by
// level, wins, restarts, leaves, or steers about, while a music card plays.
// Every menu and every level must start with the upper-memory block table
// as start-up left it, plus only its own surfaces; the table must be back
// to start-up when the player quits, and the heap must stay flat.
//
// PP_SOAK_FRAMES sets the length: 100,000 frames by default, as CI runs it;
// the long run is PP_SOAK_FRAMES=1000000 (see docs/robustness.md).
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Font.h"
#include "LoopFixture.h"
#include "Music.h"
#include "Tones.h"

extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

size_t HeapInUse()
{
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    return mallinfo2().uordblks;
}

struct Soak {
    int budget;                 // frames before the player heads for QUIT
    int32_t startBlocks[UPPER_BLOCKS];
    bool inMenu = false;
    int menus = 0, levels = 0, wins = 0, restarts = 0, leaves = 0, packsDone = 0;
    int playFrame = 0, plan = 0, leaveAt = 0;
    uint32_t dice = 1;          // the player's own generator, apart from the game's rand
    std::vector<size_t> heap;   // in use at every menu
    std::vector<std::string> faults;
};
Soak *S;

// Runs of the table that differ from start-up: each must be newly taken
// and there must be exactly `runs` of them.
void CheckBlocks(const char *where, int runs)
{
    int differ = 0;
    for (int i = 0; i < UPPER_BLOCKS; i++) {
        if (TakenSize[i] == S->startBlocks[i])
            continue;
        differ++;
        if (S->startBlocks[i] != 0 || TakenSize[i] <= 0)
            differ += 1000;
    }
    if (differ != runs) {
        char msg[128];
        snprintf(msg, sizeof(msg), "%s %d at frame %d: %d runs differ from start-up, not %d", where,
                 where[0] == 'm' ? S->menus : S->levels, ScriptFrame(), differ, runs);
        S->faults.push_back(msg);
    }
}

void Press(int button, int after = 1)
{
    ScriptPress(ScriptFrame() + after, button);
    ScriptRelease(ScriptFrame() + after + 1, button);
}

void MenuStarts()
{
    S->menus++;
    CheckBlocks("menu", 1);   // its field
    if (LevelNum == 0)        // the pack-finished screen came before
        S->packsDone++;
    S->heap.push_back(HeapInUse());
    if (ScriptFrame() >= S->budget) {
        Press(BTN_UP, 2);   // from slot 0 straight to QUIT
        Press(BTN_START, 4);
        return;
    }
    int k = S->menus % PackCount;
    for (int i = 0; i < k; i++)
        Press(BTN_DOWN, 2 + 2 * i);
    Press(BTN_START, 3 + 2 * k);
}

// Each level the player does one thing, in turn: waits for a win (leaving
// after 2500 frames where the level is not won), restarts it, leaves it,
// steers the forces about, or leaves it at once.
void LevelStarts()
{
    S->levels++;
    CheckBlocks("level", 2);   // its backdrop and field map
    S->playFrame = 0;
    S->dice = S->dice * 1103515245u + 12345u;
    S->plan = (int)((S->dice >> 16) % 5);
    S->leaveAt = S->plan == 2 ? 60 + S->levels % 200 : S->plan == 4 ? 20 + S->levels % 40 : 2500;
}

void Bot(int frame)
{
    bool menu = ForceList.size() == 1 && ForceList[0]->Radius == 120;
    if (menu && !S->inMenu)
        MenuStarts();
    S->inMenu = menu;
    if (menu)
        return;
    if (SpawnLeft == 199)
        LevelStarts();
    int f = ++S->playFrame;
    if (ScriptFrame() >= S->budget && f == 2) {
        Press(BTN_START);
        return;
    }
    switch (S->plan) {
    case 1:
        if (f == 150) {
            Press(BTN_SELECT);
            S->restarts++;
        }
        break;
    case 3:
        if (f == 10) {
            ScriptPress(frame + 1, BTN_UPRIGHT);
            ScriptPress(frame + 1, BTN_Y);
        }
        if (f == 70) {
            ScriptRelease(frame + 1, BTN_UPRIGHT);
            ScriptRelease(frame + 1, BTN_Y);
            Press(BTN_R);
            ScriptPress(frame + 3, BTN_B);
            ScriptRelease(frame + 40, BTN_B);
        }
        break;
    }
    if (f == S->leaveAt) {
        Press(BTN_START);
        S->leaves++;
    }
}

// Level i + 1 of a pack: everything goal but the start point, so it is won.
TestLevel Easy(const char *name)
{
    TestLevel l;
    l.field = [](int x, int y) { return (uint32_t)(x == 10 && y == 10 ? FREE_RGB : GOAL_RGB); };
    l.script = std::string("Start(10, 10, 0, 0, 2) Succes(90) Force(200, 200, 10) LevelName('") + name + "')";
    return l;
}

}  // namespace

class SoakRun : public LoopTest {};

TEST_F(SoakRun, MenusAndLevelsGiveBackWhatTheyTake)
{
    Soak soak;
    S = &soak;
    const char *frames = getenv("PP_SOAK_FRAMES");
    soak.budget = frames && atoi(frames) > 0 ? atoi(frames) : 100000;
    soak.heap.reserve(soak.budget / 100 + 64);   // the samples must not move the heap

    // The shipped packs, and packs of our own that are won, crash, wrap and
    // end early.
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(PP_GAME_DIR "/packs", ec))
        if (e.path().extension() == ".zip")
            std::filesystem::copy_file(e.path(), "packs/" + e.path().filename().string(), ec);
    Pack("easy.zip", { Easy("ONE"), Easy("TWO"), Easy("THREE") });
    Pack("solo.zip", { Easy("SOLO") });   // one win finishes it
    TestLevel walls;
    walls.w = 480;
    walls.h = 300;
    walls.field = [](int x, int y) { return (uint32_t)(x > 300 || y > 250 ? WALL_RGB : x < 8 && y < 8 ? GOAL_RGB : FREE_RGB); };
    walls.script = "Start(40, 40, 20, 40, 8) Succes(101) Force(200, 100, 60) Force(100, 200, -60) LevelName('WALLS')";
    TestLevel wrap;
    wrap.script = "Wrap(1) Start(160, 120, 45, 360, 6) Succes(101) LevelName('ROUND')";
    Pack("walls.zip", { walls, wrap });
    std::vector<ZipMember> shortPack = LevelMembers({ Easy("FIRST"), Easy("SECOND") });
    shortPack.erase(shortPack.begin() + 4);   // level 2 has no field map
    Pack("short.zip", shortPack);

    // A music card with two short tracks, which end and are loaded again.
    std::string card = tmp.Dir + "/card";
    mkdir(card.c_str(), 0755);
    if (!EncodeTone(card + "/a.ogg", 0.4) || !EncodeTone(card + "/b.mp3", 0.4))
        printf("no encoders: the soak runs without music\n");
    setenv("PP_MUSIC_DIR", card.c_str(), 1);
    CleanMusicPlayer();
    MusicDirDone = 0;

    // The font and the splash the game keeps for the whole run.
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof(here)));
    ASSERT_EQ(chdir(PP_GAME_DIR), 0);
    InitFont();
    Splash = new Surface("gfx/splash.png");
    ASSERT_EQ(chdir(here), 0);
    memcpy(soak.startBlocks, TakenSize, sizeof(soak.startBlocks));

    ScriptReset();
    ScriptOnFrame(Bot);
    OnVictory = [] { S->wins++; };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    OuterLoop();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    int played = ScriptFrame();
    ScriptReset();

    for (const std::string &f : soak.faults)
        ADD_FAILURE() << f;
    EXPECT_EQ(memcmp(soak.startBlocks, TakenSize, sizeof(soak.startBlocks)), 0) << "after the last menu";
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.find("LUA Error"), std::string::npos);
    EXPECT_EQ(out.find("UpperMalloc"), std::string::npos);
    EXPECT_EQ(out.find("Failed to load"), std::string::npos);
    EXPECT_GE(played, soak.budget);
    EXPECT_GT(soak.wins, 0);
    EXPECT_GT(soak.restarts, 0);
    EXPECT_GT(soak.leaves, 0);
    EXPECT_NE(out.find("Playing: "), std::string::npos) << "the music played";

    // Flat: after the first few menus, the heap holds no more at any later menu.
    ASSERT_GE(soak.heap.size(), 4u);
    size_t settled = soak.heap[2], most = 0;
    for (size_t i = 2; i < soak.heap.size(); i++)
        most = std::max(most, soak.heap[i]);
    EXPECT_LT(most - settled, (size_t)256 * 1024) << "bytes more on the heap";

    EXPECT_GT(soak.packsDone, 0);
    printf("soak: %d frames, %d menus, %d levels (%d won, %d restarted, %d left), %d packs finished, "
           "heap at the menus %zu..%zu bytes\n",
           played, soak.menus, soak.levels, soak.wins, soak.restarts, soak.leaves, soak.packsDone, settled, most);

    delete Splash;
    Splash = NULL;
    DestroyFont();
    CleanMusicPlayer();
    MusicDirDone = 0;
    unsetenv("PP_MUSIC_DIR");
    OnVictory = NULL;
}
