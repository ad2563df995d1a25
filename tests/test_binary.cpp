// The real game binary, started headless as a player's machine would start it.
#include <gtest/gtest.h>

#include "GameRun.h"
#include "PackFixture.h"

TEST(GameBinary, StartsHeadlessAndQuitsOnASignalThroughTheFullShutdown)
{
    for (int sig : { SIGTERM, SIGINT }) {
        Process r = RunGame(PP_GAME_DIR, "dummy", "dummy", "Running menu loop...", sig);
        ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
        EXPECT_EQ(r.out.find("Start...\n"), 0u) << r.out;
        EXPECT_NE(r.out.find("Running menu loop...\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Failed to load"), std::string::npos) << r.out;
    }
}

TEST(GameBinary, RunsSilentWithoutAnAudioDevice)
{
    Process r = RunGame(PP_GAME_DIR, "dummy", "no-such-audio", "Running menu loop...");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_NE(r.out.find("Running menu loop...\n"), std::string::npos) << r.out;
}

TEST(GameBinary, EndsWithStatusMinusOneWhenSDLCannotStart)
{
    Process r = RunGame(PP_GAME_DIR, "no-such-video", "dummy", "(it ends by itself)");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 255) << r.out;
    EXPECT_EQ(r.out.find("Couldn't initialize SDL: "), 0u) << r.out;
}

// SDL starts, but the window asked for is larger than the video system
// allows (the desktop's scaling, taken as the player set it).
TEST(GameBinary, EndsWithStatusMinusTwoWhenTheVideoModeCannotBeSet)
{
    Process r = RunGame(PP_GAME_DIR, "dummy", "dummy", "(it ends by itself)", SIGTERM,
                        { "SDL12COMPAT_WINDOW_SCALING=1000" });
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 254) << r.out;
    EXPECT_EQ(r.out.find("Couldn't set 320x240x16 video mode: "), 0u) << r.out;
}

// Progress across a restart of the real game, in a real window: a first run
// chooses a pack of the player's own and wins its level 1 (which wins by
// itself), a second run chooses it again and goes on at level 2. Level 2
// says it was loaded: its script calls a function no level has.
TEST(GameBinary, AWinIsKeptForTheNextRun)
{
    XDisplay x;
    if (x.Name.empty())
        GTEST_SKIP() << "no Xvfb or xdotool";
    TempFolder tmp;
    std::vector<TestLevel> levels(2);
    levels[0].field = [](int x, int y) { return (uint32_t)(x == 10 && y == 10 ? FREE_RGB : GOAL_RGB); };
    levels[0].script = "Start(10, 10, 0, 0, 2) Succes(90) Force(200, 200, 10)";
    levels[1].script = "Start(10, 10, 0, 0, 2) Force(200, 200, 10) LevelTwo()";
    MakeZip(tmp.Path("data/particlepilgrim/packs/a-test.zip"), LevelMembers(levels));
    // A real window brings X's and D-Bus's libraries, which keep what they
    // took to the end: a sanitizer build's leak check would count them. The
    // headless runs check the game's own.
    const std::vector<std::string> env = { "DISPLAY=" + x.Name, "XDG_DATA_HOME=" + tmp.Dir + "/data",
                                           "XDG_STATE_HOME=" + tmp.Dir + "/state", "SDL12COMPAT_WINDOW_SCALING=1",
                                           "ASAN_OPTIONS=detect_leaks=0" };
    const char *two = "attempt to call global 'LevelTwo'";

    Process first;
    ASSERT_TRUE(StartGame(first, PP_GAME_DIR, "x11", "dummy", env));
    ASSERT_TRUE(first.ReadUntil("Running menu loop...\n", 60000)) << first.out;
    ASSERT_TRUE(x.Type("Return"));
    EXPECT_TRUE(first.ReadUntil(two, 60000)) << first.out;   // won, and on to level 2
    EndGame(first, "");
    EXPECT_EQ(first.ExitCode(), 0) << first.out;
    std::string state = ReadFile(tmp.Dir + "/state/particlepilgrim/progress.txt");
    EXPECT_EQ(state.rfind("particlepilgrim progress 1\npack a-test.zip\nwon 1 ", 0), 0u) << state;

    Process second;
    ASSERT_TRUE(StartGame(second, PP_GAME_DIR, "x11", "dummy", env));
    ASSERT_TRUE(second.ReadUntil("Running menu loop...\n", 60000)) << second.out;
    ASSERT_TRUE(x.Type("Return"));
    EXPECT_TRUE(second.ReadUntil("Running main loop...\n", 60000)) << second.out;
    EndGame(second, "");
    size_t loaded = second.out.find(two), played = second.out.find("Running main loop...\n");
    EXPECT_NE(loaded, std::string::npos) << second.out;
    EXPECT_LT(loaded, played) << second.out;   // level 2 came first
    EXPECT_EQ(second.out.find("Progress file"), std::string::npos) << second.out;
}
