// Start-up and the frame around the loops: the splash, the volume that both
// loops share, and the screen a finished pack ends on.
#include <gtest/gtest.h>

#include "GP2xBase.h"
#include "LoopFixture.h"
#include "host/Host.h"
#include "TextFixture.h"

// The frames are presented on the SDL screen, as the game's are.
class StartUp : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        PlatformVideoReady(Screen);
    }
    void TearDown() override
    {
        HostPresentClose();
        delete Splash;
        Splash = NULL;
        DestroyFont();
        LoopTest::TearDown();
    }
};

// What the screen shows: the SDL screen the frames are presented on.
static const uint16_t *FrameBuffer()
{
    EXPECT_EQ(Screen->pitch, SCREEN_W * 2);
    return (const uint16_t *)Screen->pixels;
}

// Every sound channel and the music, as the mixer reports them, when they
// are all at one volume; -1 when they differ.
static int MixerVolume()
{
    int v = Mix_VolumeMusic(-1);
    for (int ch = 0; ch < Mix_AllocateChannels(-1); ch++)
        if (Mix_Volume(ch, -1) != v)
            return -1;
    return v;
}

TEST_F(StartUp, TheVolumeStepsBy8Within0And128AndReachesEveryChannelAndTheMusic)
{
    struct { int32_t from; bool up; int32_t want; } cases[] = {
        { 64, true, 72 },   { 120, true, 128 }, { 128, true, 128 },
        { 64, false, 56 },  { 8, false, 0 },    { 0, false, 0 },
    };
    ASSERT_GT(Mix_AllocateChannels(-1), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.up ? " up" : " down"));
        Volume = c.from;
        Mix_Volume(-1, 1);   // applied again even when the value stays
        Mix_VolumeMusic(1);
        c.up ? VolumeUp() : VolumeDown();
        EXPECT_EQ(Volume, c.want);
        EXPECT_EQ(MixerVolume(), c.want);
    }
}

// Both loops take the volume buttons: up in the menu past the cap, down in
// a level past the floor.
TEST_F(StartUp, BothLoopsTurnTheVolume)
{
    TestLevel l;
    l.script = "Start(10, 10, 0, 0, 3) Force(100, 100, 10)";
    Pack("p.zip", { l });
    Volume = SOUND_VOLUME;
    Mix_Volume(-1, Volume);
    Mix_VolumeMusic(Volume);
    for (int f = 1; f <= 9; f++)
        ScriptPress(f, BTN_VOLUP);
    ScriptPress(10, BTN_START);
    for (int f = 11; f <= 27; f++)
        ScriptPress(f, BTN_VOLDOWN);
    ScriptQuit(28);
    static std::vector<int> seen;   // each frame's volume, where the mixer agrees
    seen.clear();
    FrameCheck() = [](int f) {
        if (f >= 2)
            seen.push_back(MixerVolume() == Volume ? Volume : -1);
    };
    testing::internal::CaptureStdout();
    OuterLoop();
    testing::internal::GetCapturedStdout();
    std::vector<int> want;
    for (int v = 72; v <= 128; v += 8)
        want.push_back(v);   // frames 2..9
    want.insert(want.end(), { 128, 128 });   // the ninth press, and START
    for (int v = 120; v >= 0; v -= 8)
        want.push_back(v);   // frames 12..27
    want.push_back(0);
    EXPECT_EQ(seen, want);
}

// The splash stands at full brightness for a second before the sine table
// is built; afterwards the picture is kept darkened, each RGB565 field
// halved with what it took from its neighbour cleared.
TEST_F(StartUp, TheSplashShowsBrightForASecondThenStaysDarkened)
{
    struct { uint32_t rgb; int bright, dark; } colours[] = {
        { 0xFFFFFF, 0xFFFF, 0x7BEF }, { 0xFF0000, 0xF800, 0x7800 }, { 0x00FF00, 0x07E0, 0x03E0 },
        { 0x0000FF, 0x001F, 0x000F }, { 0x080408, 0x0821, 0x0000 }, { 0x000000, 0x0000, 0x0000 },
    };
    const int n = sizeof(colours) / sizeof(colours[0]);
    auto at = [n](int x, int y) { return (x + 3 * y) % n; };
    mkdir("gfx", 0755);
    ASSERT_TRUE(WritePng(SPLASH_PICTURE, Picture(SCREEN_W, SCREEN_H, [&](int x, int y) { return colours[at(x, y)].rgb; })));

    static std::vector<Uint32> sleeps;
    static std::vector<uint16_t> shown;
    static bool tableThen;
    sleeps.clear();
    memset(SinCosTable, 0, sizeof(SinCosTable));
    ScriptOnDelay([](Uint32 ms) {
        sleeps.push_back(ms);
        shown.assign(FrameBuffer(), FrameBuffer() + SCREEN_W * SCREEN_H);
        tableThen = Sin[QUARTER_TURN] != 0;
    });
    testing::internal::CaptureStdout();
    ShowSplash();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(sleeps, std::vector<Uint32>{ 1000 });
    ASSERT_EQ(shown.size(), (size_t)(SCREEN_W * SCREEN_H));
    EXPECT_EQ(FrameDifferences(shown.data(), ExpectedFrame([&](int x, int y) { return colours[at(x, y)].bright; })), "");
    EXPECT_FALSE(tableThen);
    EXPECT_EQ(Sin[QUARTER_TURN], 4095);
    ASSERT_EQ(Splash->GetWidth(), SCREEN_W);
    ExpectedFrame dark([&](int x, int y) { return colours[at(x, y)].dark; });
    EXPECT_EQ(FrameDifferences(Splash->Pixels, dark), "");
}

// The last level's victory leads to the closing screen: the darkened splash
// under the title and the message, shown for five seconds with nothing
// else drawn, and the menu after it with LevelNum at 0.
TEST_F(StartUp, AFinishedPackShowsItsClosingScreenForFiveSeconds)
{
    TestLevel l;
    l.field = [](int x, int y) { return (uint32_t)(x == 10 && y == 10 ? FREE_RGB : GOAL_RGB); };
    l.script = "Start(10, 10, 0, 0, 2) Succes(90) Force(200, 200, 10)";
    Pack("p.zip", { l });
    InitFont(PP_GAME_DIR "/" FONT_SHEET);
    ASSERT_GE(Font->GetWidth(), 128);
    auto splash = [](int x, int y) { return (x * 37 + y * 101) & 0x7BEF; };
    Splash = new Surface(SCREEN_W, SCREEN_H);
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++)
            Splash->SetPixel(TVector(x, y), splash(x, y));

    static std::vector<Uint32> sleeps;
    static std::vector<uint16_t> shown;
    static int32_t levelThen, levelAfter;
    sleeps.clear();
    levelAfter = -1;
    ScriptPress(1, BTN_START);
    ScriptOnDelay([](Uint32 ms) {
        sleeps.push_back(ms);
        shown.assign(FrameBuffer(), FrameBuffer() + SCREEN_W * SCREEN_H);
        levelThen = LevelNum;
        ScriptQuit(ScriptFrame() + 1);   // in the menu's first frame
    });
    FrameCheck() = [](int) {
        if (!sleeps.empty() && levelAfter < 0)
            levelAfter = LevelNum;
    };
    testing::internal::CaptureStdout();
    OuterLoop();
    std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(sleeps, std::vector<Uint32>{ 5000 });
    EXPECT_EQ(levelThen, PACK_DONE);
    EXPECT_EQ(levelAfter, 0);
    EXPECT_NE(log.find("Running menu loop...", log.find("FATAL: Couldn't find levelXb image!")), std::string::npos);
    ExpectedFrame want(splash);
    want.CentredText(160, 0, "PARTICLEPILGRIM", 0);
    want.CentredText(160, 110, "YOU FINISHED ALL", 1);
    want.CentredText(160, 120, "LEVELS IN THIS PACK", 1);
    ASSERT_EQ(shown.size(), (size_t)(SCREEN_W * SCREEN_H));
    EXPECT_EQ(FrameDifferences(shown.data(), want), "");
}
