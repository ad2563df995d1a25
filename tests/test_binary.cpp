// The real game binary, started headless as a player's machine would start it.
#include <gtest/gtest.h>

#include "GameRun.h"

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
