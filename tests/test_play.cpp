#include <gtest/gtest.h>

#include <map>

#include "LoopFixture.h"
#include "TextFixture.h"

class PlayLoop : public LoopTest {};

static TestLevel Free(const std::string &script)
{
    TestLevel l;
    l.script = script;
    return l;
}

// Everything but the start point's own pixel is goal.
static TestLevel AllGoal(const std::string &script)
{
    TestLevel l;
    l.field = [](int x, int y) { return (uint32_t)(x == 10 && y == 10 ? FREE_RGB : GOAL_RGB); };
    l.script = script;
    return l;
}

TEST_F(PlayLoop, TheFirst200FramesLaunchOneDotEach)
{
    Pack("p.zip", { Free("Start(10, 10, 0, 0, 0) Succes(50) Force(100, 100, 10)") });
    RestartCount = 37;   // left over from the menu: counted in the first window
    FrameCheck() = [](int f) {
        if (f <= 200)
            ASSERT_EQ(DotList.size(), (size_t)f);
        else
            ASSERT_EQ(DotList.size(), 200u);
        ASSERT_EQ(Rate, 0);
        if (f == 200)
            ASSERT_EQ(SkipWindows, 5);
    };
    ScriptQuit(205);
    Play("p.zip");
    EXPECT_EQ(MainQuit, 1);
    EXPECT_NE(out.find("Running main loop...\n"), std::string::npos);
    EXPECT_NE(out.find("FPS: "), std::string::npos);
}

TEST_F(PlayLoop, AllFinishingReaches100YetWinsOnlyInTheSixthWindow)
{
    Pack("p.zip", { AllGoal("Start(10, 10, 0, 0, 2) Succes(100) Force(200, 200, 10)") });
    static std::vector<int> rates;
    static int victoryWindow, windows, sounds;
    rates.clear();
    victoryWindow = windows = sounds = 0;
    OnWindow = [](int32_t, int32_t, int32_t rate) { rates.push_back(rate); windows++; };
    OnVictory = [] { sounds++; victoryWindow = windows; };
    FrameCheck() = [](int f) {
        if (VictoryTime == 1)
            ScriptPress(f + 20, BTN_START);   // leave with START some frames after victory
    };
    Play("p.zip");
    ASSERT_GE(rates.size(), 6u);
    EXPECT_LT(rates[0], 100);   // the spawning phase's launches count in it
    for (size_t i = 1; i < rates.size(); i++)
        EXPECT_EQ(rates[i], 100) << i;
    EXPECT_EQ(victoryWindow, 6);
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(LevelNum, 1);   // START after victory does not advance
}

TEST_F(PlayLoop, SteeringMovesTwoPixelsPerDirection)
{
    Pack("p.zip", { Free("Start(10, 10, 0, 0, 0) Force(100, 100, 10)") });
    static TVector at[8];
    FrameCheck() = [](int f) {
        if (f >= 1 && f <= 8 && Selected)
            at[f - 1] = Selected->Loc;
    };
    ScriptPress(1, BTN_UP);
    ScriptPress(1, BTN_UPLEFT);
    ScriptRelease(3, BTN_UPLEFT);
    ScriptPress(4, BTN_DOWN);   // with up still held
    ScriptRelease(5, BTN_UP);
    ScriptRelease(6, BTN_DOWN);
    ScriptQuit(8);
    Play("p.zip");
    const int px = 8192;
    // Frame f's steering shows in frame f + 1's check.
    EXPECT_EQ(at[1].X, 98 * px);
    EXPECT_EQ(at[1].Y, 98 * px);
    EXPECT_EQ(at[2].Y, 96 * px);
    EXPECT_EQ(at[3].Y, 94 * px);   // frame 3: up-left released, up still moves
    EXPECT_EQ(at[3].X, 96 * px);
    EXPECT_EQ(at[4].Y, 94 * px);   // frame 4: up and down cancel
    EXPECT_EQ(at[5].Y, 96 * px);   // frame 5: down alone
    EXPECT_EQ(at[6].Y, 96 * px);
}

// A key tapped quicker than a frame comes down and up between two steerings.
TEST_F(PlayLoop, AKeyTappedWithinAFrameActsOnce)
{
    Pack("p.zip", { Free("Start(10, 10, 0, 0, 0) Force(100, 100, 10)") });
    static TVector at;
    static int32_t power;
    FrameCheck() = [](int f) {
        if (f == 8 && Selected) {
            at = Selected->Loc;
            power = Selected->Power;
        }
    };
    ScriptPress(2, BTN_RIGHT);
    ScriptRelease(2, BTN_RIGHT);
    ScriptPress(3, BTN_Y);
    ScriptRelease(3, BTN_Y);
    ScriptPress(4, BTN_Y);      // held one frame: still one step
    ScriptRelease(5, BTN_Y);
    ScriptPress(6, BTN_B);      // tapped and held again in one frame
    ScriptRelease(6, BTN_B);
    ScriptPress(6, BTN_B);
    ScriptRelease(7, BTN_B);
    ScriptQuit(8);
    Play("p.zip");
    EXPECT_EQ(at.X, 102 * 8192);
    EXPECT_EQ(at.Y, 100 * 8192);
    EXPECT_EQ(power, 11);
}

TEST_F(PlayLoop, PowerStopsAt75AndMinus75)
{
    Pack("p.zip", { Free("Force(100, 100, 70) Force(200, 100, -70)") });
    static int32_t high, low, both;
    FrameCheck() = [](int f) {
        if (f == 20)
            high = ForceList[0]->Power;
        if (f == 40)
            low = ForceList[1]->Power;
        if (f == 42)
            both = ForceList[0]->Power;
    };
    ScriptPress(1, BTN_Y);      // held: up to 75 and no further
    ScriptRelease(20, BTN_Y);
    ScriptPress(20, BTN_R);     // the second force
    ScriptPress(21, BTN_B);     // held: down to -75
    ScriptRelease(40, BTN_B);
    ScriptPress(40, BTN_L);     // back to the first, at 75
    ScriptPress(41, BTN_Y);     // Y and B together
    ScriptPress(41, BTN_B);
    ScriptQuit(42);
    Play("p.zip");
    EXPECT_EQ(high, 75);
    EXPECT_EQ(low, -75);
    EXPECT_EQ(both, 74);
}

TEST_F(PlayLoop, SelectionWrapsAroundTheForces)
{
    Pack("p.zip", { Free("Force(10, 10, 1) Force(20, 10, 2) Force(30, 10, 3)"), Free("Force(5, 5, 1)") });
    static std::vector<int> picked;
    picked.clear();
    FrameCheck() = [](int f) {
        if (f >= 2 && f <= 6)
            picked.push_back(Selected->Power);
    };
    ScriptPress(1, BTN_R);   // second
    ScriptPress(2, BTN_X);   // third
    ScriptPress(3, BTN_R);   // from the third: first
    ScriptPress(4, BTN_L);   // from the first: third
    ScriptPress(5, BTN_A);   // second
    ScriptQuit(6);
    Play("p.zip");
    EXPECT_EQ(picked, (std::vector<int>{ 2, 3, 1, 3, 2 }));
}

TEST_F(PlayLoop, ASmallBackdropGivesANegativeView)
{
    TestLevel l = Free("Start(150, 10, 0, 0, 0) Force(50, 50, 0)");
    l.w = 200;
    l.h = 160;
    Pack("p.zip", { l });
    Surface screen;
    for (int i = 0; i < 320 * 240; i++)
        screen.Pixels[i] = 0x0841;
    static int corner, next, outside;
    FrameCheck() = [](int f) {
        if (f == 3) {
            Surface s;
            corner = s.GetPixel(TVector(120, 80));
            next = s.GetPixel(TVector(121, 80));
            outside = s.GetPixel(TVector(119, 80));
        }
    };
    ScriptQuit(3);
    Play("p.zip");
    EXPECT_EQ(corner, 0);
    EXPECT_EQ(next, Rgb565(7 << 8));
    EXPECT_EQ(outside, 0x0841);
}

TEST_F(PlayLoop, SelectReloadsTheLevelFreshButKeepsTheCounters)
{
    TestLevel l;
    // A wall across the stream: dots crash and scar the backdrop.
    l.field = [](int x, int) { return (uint32_t)(x >= 40 ? WALL_RGB : FREE_RGB); };
    l.script = "Start(10, 100, 0, 0, 4) Force(100, 100, 5)";
    Pack("p.zip", { l });
    static int loads, dotsAtReload;
    static int32_t countAtReload, countAfter;
    static TVector forceAfter;
    static int32_t powerAfter;
    loads = 0;
    FrameCheck() = [](int f) {
        if (f == 300) {
            dotsAtReload = (int)DotList.size();
            countAtReload = RestartCount;
            ForceList[0]->Loc.X += 8192 * 10;
            ForceList[0]->Power = 60;
        }
        if (f == 301) {
            countAfter = RestartCount;
            forceAfter = ForceList[0]->Loc;
            powerAfter = ForceList[0]->Power;
            dotsAtReload += 1000 * (int)DotList.size();
        }
    };
    ScriptPress(300, BTN_SELECT);
    ScriptQuit(302);
    Play("p.zip");
    size_t first = out.find("Running main loop...");
    EXPECT_NE(out.find("Running main loop...", first + 1), std::string::npos);
    EXPECT_EQ(dotsAtReload % 1000, 200);
    EXPECT_EQ(dotsAtReload / 1000, 1);   // spawning starts again
    EXPECT_GE(countAfter, countAtReload);   // the counters are not reset
    EXPECT_EQ(forceAfter.X, 100 * 8192);
    EXPECT_EQ(powerAfter, 5);
    EXPECT_EQ(Rate, 0);
    EXPECT_EQ(VictoryTime, 0);
}

TEST_F(PlayLoop, CrashesScarTheBackdrop)
{
    TestLevel l;
    l.field = [](int x, int) { return (uint32_t)(x >= 40 ? WALL_RGB : FREE_RGB); };
    l.script = "Start(10, 100, 0, 0, 4) Force(300, 200, 0)";
    Pack("p.zip", { l });
    static int scarred;
    FrameCheck() = [](int f) {
        if (f == 60) {
            // The scars live on the backdrop, drawn at view (0, 0) next frame.
            Surface s;
            scarred = 0;
            for (int y = 80; y < 120; y++)
                for (int x = 40; x < 80; x++) {
                    int p = s.GetPixel(TVector(x, y));
                    scarred += (p & 0x07FF) == 0 && p != 0 && p != 0xF800;
                }
        }
    };
    ScriptQuit(60);
    Play("p.zip");
    EXPECT_GT(scarred, 0);
}

TEST_F(PlayLoop, VictoryAdvancesAfter400FramesAndTheLastLevelEndsThePack)
{
    Pack("p.zip", { AllGoal("Start(10, 10, 0, 0, 2) Succes(90) Force(200, 200, 10) LevelName('ONE')"),
                    AllGoal("Start(10, 10, 0, 0, 2) Succes(90) Force(200, 200, 10) LevelName('TWO')") });
    static std::vector<int> victories, starts;
    victories.clear();
    starts.clear();
    OnVictory = [] { victories.push_back(ScriptFrame() + 1); };
    FrameCheck() = [](int f) {
        if (SpawnLeft == 199)
            starts.push_back(f);
    };
    Play("p.zip");
    EXPECT_EQ(LevelNum, 999);
    EXPECT_NE(out.find("FATAL: Couldn't find levelXb image!\n"), std::string::npos);
    EXPECT_STREQ(LevelName, "TWO");
    ASSERT_EQ(victories.size(), 2u);
    ASSERT_EQ(starts.size(), 2u);
    // The message stands for 400 frames: the victory frame and 399 more.
    EXPECT_EQ(starts[1] - 1 - victories[0], 399);
}

TEST_F(PlayLoop, ALevelWithoutForcesPlaysWithoutASelection)
{
    Pack("p.zip", { Free("Start(10, 10, 0, 0, 3)") });
    ScriptPress(2, BTN_UP);
    ScriptPress(3, BTN_Y);
    ScriptPress(4, BTN_R);
    ScriptQuit(10);
    Play("p.zip");
    EXPECT_EQ(Selected, nullptr);
    EXPECT_EQ(MainQuit, 1);
}

static int Count(const std::string &text, const std::string &line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        n++;
    return n;
}

// A quit ends the game whatever else its frame asked for: the restart of
// SELECT pressed with it, or the next level in the frame the victory
// message ends. The menu chooses the pack, and the game must then end
// without a second level or a second menu. A quit that was lost gets a
// second one a few frames on, so the test ends either way.
TEST_F(PlayLoop, AQuitEndsTheGameEvenInAFrameThatRestartsOrAdvances)
{
    Pack("p.zip", { AllGoal("Start(10, 10, 0, 0, 2) Succes(90) Force(200, 200, 10)"),
                    AllGoal("Start(10, 10, 0, 0, 2) Succes(90) Force(200, 200, 10)") });
    for (bool select : { true, false }) {
        SCOPED_TRACE(select ? "with SELECT" : "as the level advances");
        ScriptReset();
        ScriptOnFrame(CallFrameCheck);
        LoadPack[0] = 0;
        MainQuit = 0;
        ScriptPress(1, BTN_START);   // the menu chooses the pack
        static int quitAt;
        quitAt = 0;
        FrameCheck() = [select](int f) {
            if (!quitAt && (select ? f == 50 : VictoryTime == VICTORY_FRAMES)) {
                if (select)
                    ScriptPress(f, BTN_SELECT);
                ScriptQuit(f);
                quitAt = f;
            }
            if (quitAt && f == quitAt + 20)
                ScriptQuit(f);
        };
        testing::internal::CaptureStdout();
        OuterLoop();
        std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(quitAt, 0);
        EXPECT_EQ(MainQuit, 1);
        EXPECT_EQ(Count(log, "Running menu loop...\n"), 1) << log;
        EXPECT_EQ(Count(log, "Running main loop...\n"), 1) << log;
        EXPECT_EQ(ScriptFrame(), quitAt);
    }
}

// The rate against the level's rate, centred at the top; highlighted while
// the rate is below half the level's (halved by integer division).
TEST_F(PlayLoop, TheHudShowsTheRateAtTheTopHighlightedBelowHalfTheLevelsRate)
{
    struct { int32_t rate, level; const char *text; int style; } cases[] = {
        { 0, 60, "0%/60%", 1 },    { 29, 60, "29%/60%", 1 }, { 30, 60, "30%/60%", 0 },
        { 37, 60, "37%/60%", 0 },  { 9, 21, "9%/21%", 1 },   { 10, 21, "10%/21%", 0 },
        { 100, 100, "100%/100%", 0 }, { 0, 0, "0%/0%", 0 },  { 0, 1, "0%/1%", 0 },
    };
    InitFont(PP_GAME_DIR "/" FONT_SHEET);
    ASSERT_GE(Font->GetWidth(), 128);
    Surface screen;
    auto under = [](int x, int y) { return 0x0841 * ((x + y) % 3); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ExpectedFrame want(under);
        memcpy(screen.Pixels, want.Pixels.data(), SCREEN_BYTES);
        Rate = c.rate;
        SuccesRate = c.level;
        VictoryTime = SpawnLeft = 0;
        DrawPlayTexts();
        screen.WaitForBlitFinish();
        want.CentredText(160, 0, c.text, c.style);
        EXPECT_EQ(FrameDifferences(screen.Pixels, want), "");
    }
    DestroyFont();
}

// The frames as a level shows them: its name in the middle while its dots
// are launched, then after the victory the message, blinking between the
// two styles every 8 frames, over the backdrop; the HUD at the top
// throughout. The rows compared are clear of the dots (at y 10) and the
// force (at y 200).
TEST_F(PlayLoop, TheLevelNameThenTheBlinkingVictoryMessageStandWhereTheyShould)
{
    Pack("p.zip", { AllGoal("Start(10, 10, 0, 0, 2) Succes(90) Force(200, 200, 10) LevelName('FIRST OF ALL')") });
    InitFont(PP_GAME_DIR "/" FONT_SHEET);
    ASSERT_GE(Font->GetWidth(), 128);
    // The frames checked, by the victory frame they show (0: while spawning,
    // by the frame), and the victory style each should have.
    struct Shot { int32_t at; int style; std::string diff; };
    static std::vector<Shot> shots;
    shots = { { 0, 0, "?" }, { 1, 0, "?" }, { 7, 0, "?" }, { 8, 1, "?" }, { 15, 1, "?" }, { 16, 0, "?" }, { 400, 0, "?" } };
    OnFrame = [] {
        Surface screen;
        screen.WaitForBlitFinish();
        int32_t shown = VictoryTime ? VictoryTime - 1 : 0;   // the count the frame was drawn with
        for (Shot &s : shots) {
            if (s.at != shown || (shown == 0 && ScriptFrame() != 5))
                continue;
            ExpectedFrame want([](int x, int y) { return Rgb565((uint32_t)(x * 7 + y * 3) << 8); });
            char hud[16];
            snprintf(hud, sizeof(hud), "%d%%/90%%", Rate);
            want.CentredText(160, 0, hud, Rate < 45 ? 1 : 0);
            if (shown == 0) {
                want.CentredText(160, 100, "FIRST OF ALL", 0);
            } else {
                want.CentredText(160, 100, "GREAT JOB", s.style);
                want.CentredText(160, 116, "YOU REACHED YOUR GOAL", s.style);
            }
            s.diff = FrameDifferences(screen.Pixels, want, 0, 8) + FrameDifferences(screen.Pixels, want, 90, 130);
            if (shown == 0)
                s.diff += Rate == 0 ? "" : " (a rate while spawning)";
            else
                s.diff += Rate == 100 ? "" : " (not 100%)";
        }
    };
    Play("p.zip");
    OnFrame = NULL;
    DestroyFont();
    for (const Shot &s : shots)
        EXPECT_EQ(s.diff, "") << "victory frame " << s.at;
}

// Escape leaves a level, but first closes the help; Return does nothing in
// a level. The help stands over the level in a box, the rest of the screen
// as it was.
TEST_F(PlayLoop, TheHelpAndTheDesktopsKeys)
{
    GameFont font;
    Pack("p.zip", { Free("Start(10, 10, 0, 0, 0) Force(100, 100, 10)") });
    static std::vector<int> help;
    static int edge, inside, outside, shown, hidden;
    help.clear();
    FrameCheck() = [](int f) {
        help.push_back(HelpShown);
        if (f == 6) {
            // 13 rows of controls: a box 184 high, from y 28 to 211.
            edge = CountPixels(4, 28, 312, 1, HELP_EDGE) + CountPixels(4, 211, 312, 1, HELP_EDGE) +
                   CountPixels(4, 28, 1, 184, HELP_EDGE) + CountPixels(315, 28, 1, 184, HELP_EDGE);
            inside = CountPixels(5, 29, 310, 182, HELP_BOX);
            outside = CountPixels(0, 213, 320, 27, HELP_BOX) + CountPixels(0, 0, 3, 240, HELP_EDGE);
            shown = 310 * 182 - inside;   // the texts
        }
        if (f == 9)
            hidden = CountPixels(0, 0, 320, 240, HELP_BOX);
    };
    ScriptPress(3, BTN_GO);
    ScriptPress(5, BTN_HELP);
    ScriptPress(7, BTN_HELP);
    ScriptPress(8, BTN_HELP);
    ScriptPress(10, BTN_BACK);   // closes the help
    ScriptPress(12, BTN_BACK);   // leaves
    Play("p.zip");
    EXPECT_EQ(help, (std::vector<int>{ 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0 }));
    EXPECT_EQ(ScriptFrame(), 12);
    EXPECT_EQ(MainQuit, 0);
    EXPECT_EQ(ReloadLevel, 0);
    EXPECT_EQ(edge, 2 * 312 + 2 * 184);
    EXPECT_GT(inside, 310 * 182 / 2);
    EXPECT_GT(shown, 2000);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(hidden, 0);   // frame 8 shows it again
}

// Holding the mouse button steers the selected force towards the pointer as
// the stick does, 2 pixels a frame on each axis, and stops it within a
// step, so its position keeps its parity; the stick wins while it is held.
// A click on a force selects it, and holding on then drags it by the point
// where it was taken; a click elsewhere keeps the selection.
TEST_F(PlayLoop, TheMouseSteersAtTheSticksSpeed)
{
    Pack("p.zip", { Free("Start(10, 10, 0, 0, 0) Force(101, 100, 10) Force(250, 200, 20)") });
    static std::vector<TVector> at;
    static std::vector<int> picked;
    at.clear();
    picked.clear();
    FrameCheck() = [](int f) {
        at.push_back(ToPixels(Selected->Loc));
        picked.push_back(Selected->Power);
    };
    ScriptMouse(1, SDL_MOUSEMOTION, 150, 120);
    ScriptMouse(2, SDL_MOUSEBUTTONDOWN, 150, 120, SDL_BUTTON_LEFT);   // not on a force
    ScriptMouse(40, SDL_MOUSEMOTION, 60, 121);
    ScriptPress(50, BTN_UP);   // the stick wins
    ScriptRelease(52, BTN_UP);
    ScriptMouse(90, SDL_MOUSEBUTTONUP, 60, 121, SDL_BUTTON_LEFT);
    ScriptMouse(95, SDL_MOUSEBUTTONDOWN, 255, 195, SDL_BUTTON_LEFT);   // on the second force
    ScriptMouse(96, SDL_MOUSEBUTTONUP, 255, 195, SDL_BUTTON_LEFT);
    ScriptQuit(100);
    Play("p.zip");
    ASSERT_EQ(at.size(), 100u);
    for (size_t i = 1; i < at.size(); i++) {
        if (picked[i] != picked[i - 1])
            continue;
        // Never a jump, nor a step that changes the parity.
        EXPECT_LE(abs(at[i].X - at[i - 1].X), 2) << i;
        EXPECT_LE(abs(at[i].Y - at[i - 1].Y), 2) << i;
        EXPECT_EQ((at[i].X - at[i - 1].X) % 2, 0) << i;
        EXPECT_EQ((at[i].Y - at[i - 1].Y) % 2, 0) << i;
    }
    // Frame f's step shows in frame f + 1's check, at[f].
    EXPECT_EQ(at[1].X, 101);
    EXPECT_EQ(at[2].X, 103);
    EXPECT_EQ(at[2].Y, 102);
    EXPECT_EQ(at[11].Y, 120);       // y there after 10 steps, and stays
    EXPECT_EQ(at[30].Y, 120);
    EXPECT_EQ(at[25].X, 149);       // x within a step of 150 after 24
    EXPECT_EQ(at[39].X, 149);
    EXPECT_EQ(at[49].X, 129);       // back towards 60 from frame 40
    EXPECT_EQ(at[51].Y, 116);       // two frames of the stick: up, not to the pointer
    EXPECT_EQ(at[51].X, 129);
    EXPECT_EQ(at[85].X, 61);        // within a step of 60 again
    EXPECT_EQ(at[89].X, 61);
    EXPECT_EQ(at[89].Y, 120);
    EXPECT_EQ(at[94].X, 61);        // released: it stays
    EXPECT_EQ(picked[94], 10);
    EXPECT_EQ(picked[95], 20);      // clicked: the second force, held where
    EXPECT_EQ(at[99].X, 250);       // it was grabbed, so it does not move
    EXPECT_EQ(at[99].Y, 200);
}

// On a level larger than the screen the view follows the force, so the
// pointer keeps leading it until the view meets the level's edge.
TEST_F(PlayLoop, TheMouseSteersAcrossAScrollingLevel)
{
    TestLevel l = Free("Start(10, 10, 0, 0, 0) Force(321, 120, 10)");
    l.w = 640;
    Pack("p.zip", { l });
    static std::vector<int> x;
    x.clear();
    FrameCheck() = [](int f) { x.push_back(ToPixels(Selected->Loc).X); };
    ScriptMouse(1, SDL_MOUSEBUTTONDOWN, 200, 120, SDL_BUTTON_LEFT);
    ScriptQuit(140);
    Play("p.zip");
    EXPECT_EQ(x[0], 321);
    EXPECT_EQ(x[1], 323);
    EXPECT_EQ(x[98], 517);
    EXPECT_EQ(x[99], 519);    // the view stops at 320; the pointer is at 520
    EXPECT_EQ(x[139], 519);
}

// A notch of the wheel is one step of power, within the limits.
TEST_F(PlayLoop, TheWheelTurnsThePowerAStepANotch)
{
    Pack("p.zip", { Free("Start(10, 10, 0, 0, 0) Force(100, 100, 70)") });
    static std::vector<int> power;
    power.clear();
    FrameCheck() = [](int f) { power.push_back(ForceList[0]->Power); };
    for (int i = 0; i < 3; i++) {
        ScriptMouse(2, SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_WHEELUP);
        ScriptMouse(2, SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_WHEELUP);
    }
    for (int i = 0; i < 4; i++)
        ScriptMouse(3, SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_WHEELUP);
    ScriptMouse(4, SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_WHEELDOWN);
    for (int i = 0; i < 200; i++)
        ScriptMouse(5, SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_WHEELDOWN);
    ScriptQuit(6);
    Play("p.zip");
    EXPECT_EQ(power, (std::vector<int>{ 70, 70, 73, 75, 74, -75 }));
}

// The power as a number beside the selected force's marker while it is
// turned and a second after: right of the marker, or left of it at the
// screen's right edge, and never in the HUD's row.
TEST_F(PlayLoop, ThePowerShowsBesideTheForceWhileItTurns)
{
    GameFont font;
    Pack("p.zip", { Free("Start(10, 10, 0, 0, 0) Succes(50) Force(100, 100, 10) Force(310, 3, -10)") });
    static std::map<int, std::vector<int>> seen;
    seen.clear();
    // Text in the places a readout may take: right of the first
    // force (its "+13" at x 110, y 96), left of the second ("-12" at 276, 8).
    FrameCheck() = [](int f) {
        seen[f] = { TextPixels(110, 96, 24, 8), TextPixels(276, 8, 24, 8), TextPixels(276, 0, 24, 8) };
    };
    ScriptPress(2, BTN_Y);
    ScriptRelease(5, BTN_Y);
    ScriptPress(80, BTN_R);
    ScriptMouse(81, SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_WHEELDOWN);
    ScriptMouse(81, SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_WHEELDOWN);
    ScriptQuit(150);
    Play("p.zip");
    EXPECT_EQ(seen[2][0], 0);            // not before the change
    EXPECT_GT(seen[3][0], 20);           // frame 2 drawn: "+11"
    EXPECT_GT(seen[5][0], 20);
    EXPECT_GT(seen[5 + 58][0], 20);      // frames 5 .. 63 a second after the last change
    EXPECT_EQ(seen[5 + 60][0], 0);
    EXPECT_EQ(seen[80][1], 0);
    EXPECT_GT(seen[82][1], 20);          // "-12", left of the second force, below the HUD
    EXPECT_EQ(seen[82][0], 0);           // only the selected force's
    EXPECT_EQ(seen[82][2], 0);
}

// Held, the overview shows the whole level scaled down and centred, one to
// one when it fits; the least scale that fits, in 256ths.
TEST_F(PlayLoop, TheOverviewFitsTheLevelToTheScreen)
{
    const struct {
        int w, h, zoom, x, y;
    } cases[] = {
        { 640, 480, 512, 0, 0 }, { 960, 240, 768, 0, 80 }, { 1000, 300, 800, 0, 72 },
        { 320, 240, 256, 0, 0 }, { 200, 160, 256, 60, 40 }, { 324, 240, 260, 0, 2 },
    };
    for (const auto &c : cases) {
        Surface s(c.w, c.h);
        TViewMap m = OverviewMap(&s);
        EXPECT_EQ(m.Zoom, c.zoom) << c.w << "x" << c.h;
        EXPECT_EQ(m.Off.X, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(m.Off.Y, c.y) << c.w << "x" << c.h;
    }
}

// While the overview is held the stream flows on; the screen shows the
// backdrop at half size, the goal's outline in green, the start point and
// the forces where they lie; let go, the force's view comes back.
TEST_F(PlayLoop, TheOverviewShowsTheWholeLevelWhileTheStreamFlows)
{
    GameFont font;
    TestLevel l = Free("Start(40, 60, 0, 0, 4) Succes(50) Force(320, 240, 10)");
    l.w = 640;
    l.h = 480;
    l.field = [](int x, int y) { return (uint32_t)(x >= 400 && x < 600 && y >= 300 && y < 400 ? GOAL_RGB : FREE_RGB); };
    Pack("p.zip", { l });
    static std::map<std::string, int> seen;
    seen.clear();
    auto backdrop = [](int x, int y) { return Rgb565((uint32_t)(x * 7 + y * 3) << 8); };
    FrameCheck() = [backdrop](int f) {
        Surface s;
        auto at = [&](int x, int y) { return s.GetPixel(TVector(x, y)); };
        if (f == 9) {   // frames 5 .. 8 in the overview
            seen["backdrop"] = at(10, 10) == backdrop(20, 20) && at(300, 100) == backdrop(600, 200) &&
                               at(130, 230) == backdrop(260, 460);
            seen["goal left"] = CountPixels(200, 150, 1, 50, 0x07E0);
            seen["goal right"] = CountPixels(299, 150, 1, 50, 0x07E0);
            seen["goal top"] = CountPixels(200, 150, 100, 1, 0x07E0);
            seen["goal inside"] = CountPixels(201, 151, 98, 48, 0x07E0);
            seen["start"] = at(19, 29) == 0xFFFF && at(20, 30) == 0xFFFF;
            seen["marker"] = at(152, 112) == Rgb565(0x100A18) && at(167, 127) == Rgb565(0x100A18);
            seen["dots"] = (int)DotList.size();
        }
        if (f == 12) {   // frame 11, the force's view again: (160, 120) at the corner
            seen["back"] = at(10, 10) == backdrop(170, 130) && at(200, 150) == backdrop(360, 270);
        }
    };
    ScriptPress(5, BTN_OVERVIEW);
    ScriptRelease(9, BTN_OVERVIEW);
    ScriptQuit(12);
    Play("p.zip");
    EXPECT_EQ(seen["backdrop"], 1);
    EXPECT_EQ(seen["goal left"], 50);
    EXPECT_EQ(seen["goal right"], 50);
    EXPECT_EQ(seen["goal top"], 100);
    EXPECT_EQ(seen["goal inside"], 0);
    EXPECT_EQ(seen["start"], 1);
    EXPECT_EQ(seen["marker"], 1);
    EXPECT_EQ(seen["dots"], 9);   // one launched each frame, the overview's too
    EXPECT_EQ(seen["back"], 1);
}
