/*
 * Drives single dots through Restart and Tick on a small map and compares position, heading, speed
 * and crash timer with values worked out by hand. The start settings, wrap switch, counters and
 * object lists are globals, so the fixture resets them before each test. Most tests build a dot
 * outside DotList, paint one pixel or add a force, then call Tick directly. Where random numbers
 * matter, a test seeds, records the coming values, seeds again and lets the dot consume the same
 * sequence, so both results and number of draws are checked.
 */
#include <gtest/gtest.h>
#include <SDL_mixer.h>
#include <stdlib.h>

#include "GP2xUpperMemory.h"
#include "Main.h"

// A 320 x 240 field of free space, and a world with nothing in it.
class World : public ::testing::Test {
protected:
    Surface *field;
    void SetUp() override
    {
        InitUpperMem();
        field = new Surface(320, 240);
        // In these tests 0xF81F lets a dot pass, 0 is the goal, and the other colours painted,
        // such as 0x07E0 and 0x1234, crash it.
        field->Fill(0xF81F);
        field->WaitForBlitFinish();
        CleanupMap();
        // Positions carry 8192 units per pixel, so this is pixel (100, 100).
        StartLoc = TVector(100 * 8192, 100 * 8192);
        StartDir = 0;
        StartDirRnd = 0;
        StartSpeed = 2;
        Wrap = 0;
        RestartCount = FinishCount = 0;
    }
    void TearDown() override
    {
        CleanupMap();
        delete field;
        InitUpperMem();
    }
    // A dot standing still at world position (x, y), heading dir.
    static TDot Still(int32_t x, int32_t y, int32_t dir = 0)
    {
        // Filled in without Restart, so RestartCount stays put. With speed 0 the step examines
        // exactly the position given.
        TDot d;
        d.Loc = d.OldLoc = TVector(x, y);
        d.Speed = 0;
        d.Dir = dir;
        d.CrashTimer = 0;
        return d;
    }
    static TForce *AddForceAt(int px, int py, int radius, int power)
    {
        TForce *f = new TForce;
        f->Loc = TVector(px * 8192, py * 8192);
        f->Radius = radius;
        f->Power = power;
        // The list holds the raw pointer; tests drop forces through CleanupMap and never delete
        // them.
        ForceList.push_back(f);
        return f;
    }
};

TEST_F(World, RestartDrawsOneRandomNumberOrTwoWithASpread)
{
    const struct { int spread, draws; } cases[] = { { 0, 1 }, { -5, 1 }, { 1, 2 }, { 113, 2 } };
    for (auto &c : cases) {
        StartDir = 341;
        StartDirRnd = c.spread;
        srandom(7);
        // A braced list is evaluated left to right, so r holds the numbers in draw order. This
        // relies on srandom also seeding rand, as in glibc.
        int r[3] = { rand(), rand(), rand() };
        srandom(7);
        TDot d;
        d.Restart();
        EXPECT_EQ(d.Speed, 2 * 8192 + (r[0] & 4095));
        // A spread of 113 gives 341 - 56 to 341 + 56. A spread of 1 leaves 341 unchanged but still
        // uses up a draw.
        int dir = c.spread > 0 ? 341 + r[1] % c.spread - c.spread / 2 : 341;
        EXPECT_EQ(d.Dir, dir) << c.spread;
        EXPECT_EQ(rand(), r[c.draws]) << "draws with spread " << c.spread;
        EXPECT_EQ(d.Loc.X, StartLoc.X);
        EXPECT_EQ(d.OldLoc.Y, StartLoc.Y);
        EXPECT_EQ(d.CrashTimer, 0);
    }
    EXPECT_EQ(RestartCount, 4);
}

TEST_F(World, SpreadCoversTheStatedRange)
{
    // The offset is 0..99 less 50, hence 950 to 1049. With 5000 tries, missing either end is
    // practically impossible.
    StartDir = 1000;
    StartDirRnd = 100;
    int lo = 1 << 30, hi = -lo;
    for (int i = 0; i < 5000; i++) {
        TDot d;
        d.Restart();
        lo = d.Dir < lo ? d.Dir : lo;
        hi = d.Dir > hi ? d.Dir : hi;
    }
    EXPECT_EQ(lo, 950);
    EXPECT_EQ(hi, 1049);
}

TEST_F(World, MapBoundsAndLosing)
{
    // The first position outside is W or H itself. On the low side -1 must already count as
    // outside, though division truncating toward zero would put it in pixel 0.
    const int W = 320 * 8192, H = 240 * 8192;
    const struct { int x, y; bool inside; } cases[] = {
        { W - 1, 0, true }, { W, 0, false }, { 0, 0, true }, { -1, 0, false },
        { 0, H - 1, true }, { 0, H, false }, { 0, -1, false },
    };
    for (auto &c : cases) {
        RestartCount = 0;
        TDot d = Still(c.x, c.y);
        d.Tick(field);
        EXPECT_EQ(RestartCount, c.inside ? 0 : 1) << c.x << "," << c.y;
        if (!c.inside)
            EXPECT_EQ(d.Loc.X, StartLoc.X);
    }
}

TEST_F(World, WrappingBringsADotBackInOneStep)
{
    Wrap = 1;
    // The wrapped value is a non-negative remainder, however many map widths away the dot is:
    // three widths and 7 units to the left still lands 7 units short of the right edge.
    const struct { int x, y, wx, wy; } cases[] = {
        { -1, 5, 2621439, 5 }, { 2621440, 5, 0, 5 }, { 5242881, 5, 1, 5 },
        { -1, -1, 2621439, 1966079 },                   // out through a corner
        { -3 * 2621440 - 7, 1966080 * 4 + 3, 2621440 - 7, 3 },
    };
    for (auto &c : cases) {
        TDot d = Still(c.x, c.y);
        d.Tick(field);
        EXPECT_EQ(d.Loc.X, c.wx);
        EXPECT_EQ(d.Loc.Y, c.wy);
        EXPECT_EQ(d.OldLoc.X, d.Loc.X);
        EXPECT_EQ(d.OldLoc.Y, d.Loc.Y);
    }
    EXPECT_EQ(RestartCount, 0);
}

TEST_F(World, WrapOnAMapWithNoAreaLosesTheDot)
{
    Wrap = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        // The picture cannot be loaded, which leaves no width or height to wrap by, so the dot has
        // to restart instead. The captures only keep the load messages out of the test output.
        Surface empty("no/such/map.bmp");
        TDot d = Still(5, 5);
        d.Tick(&empty);
        EXPECT_EQ(RestartCount, 1);
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

TEST_F(World, AWrappedDotIsTestedOnlyInTheNextStep)
{
    Wrap = 1;
    field->SetPixel(TVector(319, 10), 0x1234);
    // One unit left of the map wraps to 2621439, which is in pixel 319, the painted one.
    TDot d = Still(-1, 10 * 8192);
    d.Tick(field);
    EXPECT_EQ(d.CrashTimer, 0);
    d.Tick(field);
    EXPECT_EQ(d.CrashTimer, 10);
}

TEST_F(World, MovesRoundTowardMinusInfinity)
{
    // The step is speed times 4095 shifted right by 13 at heading 0: 2 gives 8190 >> 13 = 0 and 3
    // gives 12285 >> 13 = 1. A small negative product gives -1, where division would give 0.
    const struct { int speed, dir, dx; } cases[] = {
        { 1, 2048, -1 }, { 2, 2048, -1 }, { 2, 0, 0 }, { 3, 0, 1 }, { 8192, 0, 4095 },
    };
    for (auto &c : cases) {
        TDot d = Still(50 * 8192, 50 * 8192, c.dir);
        d.Speed = c.speed;
        d.Tick(field);
        EXPECT_EQ(d.Loc.X - 50 * 8192, c.dx) << c.speed << " " << c.dir;
    }
}

TEST_F(World, TheGoalCountsAndRestartsWithForcesActingAtOnce)
{
    field->SetPixel(TVector(10, 10), 0);
    AddForceAt(100, 90, 100, 40);   // 10 pixels above the start point
    TDot d = Still(10 * 8192, 10 * 8192);
    d.Tick(field);
    EXPECT_EQ(FinishCount, 1);
    EXPECT_EQ(RestartCount, 1);
    // From the start point heading right, the force is up: counter-clockwise.
    EXPECT_EQ(d.Dir, 0 - 40 * (100 - 10) / 100);
}

TEST_F(World, ACrashDrawsThreeNumbersAndFadesOutInTenSteps)
{
    field->SetPixel(TVector(10, 10), 0x07E0);
    srandom(3);
    // The second number becomes the heading and the third picks a speed divisor of 1 to 3. The
    // first belongs to the sound, as the silent crash in the next test does without it.
    int r[4] = { rand(), rand(), rand(), rand() };
    srandom(3);
    TDot d = Still(10 * 8192, 10 * 8192);
    d.Speed = 30000;
    // Backs off by 14996 units, the distance one step covers at this speed, so the dot starts in
    // pixel 8 and ends exactly on pixel 10.
    d.Loc.X -= 30000 * 4095 >> 13;   // arrives on the wall pixel in this step
    d.Tick(field);
    EXPECT_EQ(d.CrashTimer, 10);
    EXPECT_EQ(d.Dir, r[1]);
    EXPECT_EQ(d.Speed, 30000 / (r[2] % 3 + 1));
    EXPECT_EQ(rand(), r[3]);

    AddForceAt(10, 10, 100, 75);   // forces do not act on a fading dot
    int32_t dir = d.Dir, speed = d.Speed;
    for (int k = 9; k >= 1; k--) {
        d.Tick(field);
        speed = 2 * speed / 3;
        EXPECT_EQ(d.CrashTimer, k);
        EXPECT_EQ(d.Speed, speed);
        EXPECT_EQ(d.Dir, dir);
    }
    RestartCount = 0;
    d.Tick(field);
    EXPECT_EQ(d.CrashTimer, 0);
    EXPECT_EQ(RestartCount, 1);
    EXPECT_EQ(d.Dir, StartDir);   // restarted, and no force pass in that step
    EXPECT_EQ(d.Loc.X, StartLoc.X);
}

TEST_F(World, ACrashWithTheFirstThreeChannelsBusyIsSilentAndDrawsTwo)
{
    // The test environment keeps the mixer open.
    static Uint8 silence[4096];
    // The chunk refers to the buffer rather than copying it, so the buffer is static. Looping
    // without a time limit keeps channels 0 to 2 busy during the crash.
    Mix_Chunk *chunk = Mix_QuickLoad_RAW(silence, sizeof(silence));
    for (int ch = 0; ch < 3; ch++)
        Mix_PlayChannelTimed(ch, chunk, -1, -1);
    field->SetPixel(TVector(10, 10), 0x07E0);
    srandom(3);
    int r[3] = { rand(), rand(), rand() };
    srandom(3);
    TDot d = Still(10 * 8192, 10 * 8192);
    // Moves only 1499 units, less than a pixel, so the dot is still on the wall pixel when tested.
    d.Speed = 3000;
    d.Tick(field);
    EXPECT_EQ(d.CrashTimer, 10);
    EXPECT_EQ(d.Dir, r[0]);
    EXPECT_EQ(d.Speed, 3000 / (r[1] % 3 + 1));
    EXPECT_EQ(rand(), r[2]);
    Mix_HaltChannel(-1);
    Mix_FreeChunk(chunk);
}

TEST_F(World, ForceReachAndStrength)
{
    // Dot at (100, 100) heading right; the force lies below it (clockwise).
    const struct { int dy, radius, power, turn; } cases[] = {
        { 10, 100, 40, 40 * 90 / 100 },
        { 10, 10, 40, 0 },         // exactly at the radius
        { 9, 10, 40, 40 / 10 },    // one pixel inside
        { 0, 0, 40, 0 },           // radius 0 never acts
        { 5, -10, 40, 0 },         // nor a negative one
        { 10, 100, 0, 0 },
        { 10, 100, -40, -40 * 90 / 100 },
        { 0, 100, 40, -40 },       // right on the force: side 0 subtracts
        { -10, 100, 40, -40 * 90 / 100 },
    };
    // The turn is power * (radius - distance) / radius in whole numbers: 40 at distance 10 of 100
    // gives 36, and at 9 of 10 gives 4. The list is emptied each round so that one force acts
    // alone.
    for (auto &c : cases) {
        CleanupMap();
        AddForceAt(100, 100 + c.dy, c.radius, c.power);
        TDot d = Still(100 * 8192, 100 * 8192, 0);
        d.Tick(field);
        EXPECT_EQ(d.Dir, c.turn) << c.dy << " " << c.radius << " " << c.power;
    }
}

TEST_F(World, ForcesJudgeTheirSideFromTheHeadingBeforeThePass)
{
    // The first force turns the heading so far clockwise that the second
    // would lie on the other side if it were judged afresh.
    for (int order = 0; order < 2; order++) {
        CleanupMap();
        // The turns are 74 and 27; the second force is about 10.05 pixels away, which counts as
        // 10. The sum must be 101 in either list order.
        AddForceAt(100, 101, 100, 75);
        AddForceAt(110, 101, 100, 30);
        if (order)
            std::swap(ForceList[0], ForceList[1]);
        TDot d = Still(100 * 8192, 100 * 8192, 0);
        d.Tick(field);
        EXPECT_EQ(d.Dir, 75 * (100 - 1) / 100 + 30 * (100 - 10) / 100) << order;
    }
}

TEST_F(World, SpawnAndCleanup)
{
    // Each spawned dot goes through one restart, which is why the counter ends at 3.
    for (int i = 0; i < 3; i++)
        SpawnDot();
    AddForceAt(1, 1, 10, 10);
    EXPECT_EQ(DotList.size(), 3u);
    EXPECT_EQ(RestartCount, 3);
    CleanupMap();
    EXPECT_TRUE(DotList.empty());
    EXPECT_TRUE(ForceList.empty());
}
