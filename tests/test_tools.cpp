// The author tools as an author runs them: the real pp-sim, pp-pack and
// pp-play binaries on small packs made here.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <sstream>

#include "ZipFixture.h"
#include "kit/Process.h"

namespace {

// The two field map colours with an exact meaning: magenta is free space and black is the goal. A
// pixel of another colour counts as wall, so the tests below use green or grey where they want
// one, and a colour that only comes close to these two is what pp-pack reports as smudged.
#define FREE_RGB 0xFF00FF
#define GOAL_RGB 0x000000

// Tools are found relative to the game folder compiled in as PP_GAME_DIR, in its sibling folder
// tools, so the working directory of the test run does not matter.
std::string Tool(const char *name)
{
    return std::string(PP_GAME_DIR) + "/../tools/" + name;
}

// Runs a tool to its end; its standard error is left out.
Process RunTool(const std::string &tool, const std::vector<std::string> &args)
{
    // Each argument goes into argv as one element of its own, so paths and scripts need no
    // quoting. A test that needs standard error too builds its Command by hand, as the pp-levelgen
    // test does with errToo.
    Command c;
    c.argv = { tool };
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    return RunCommand(c);
}

// Splits output at newlines and drops them. A newline at the very end adds no empty last line, so
// the line counts and back() used below refer to real output; empty text gives an empty vector.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        lines.push_back(l);
    return lines;
}

// A level: backdrop, field map and script under the game's member names.
std::vector<ZipMember> Level(int n, const std::string &script, int w = 320, int h = 240,
                             std::function<uint32_t(int, int)> field = nullptr)
{
    // By default the rightmost 20 columns are goal from top to bottom and all the rest is free
    // space: with w = 320, x from 300 to 319 is goal. The width is captured by value so the
    // function also fits maps of another size.
    if (!field)
        field = [w](int x, int) { return (uint32_t)(x >= w - 20 ? GOAL_RGB : FREE_RGB); };
    // The order backdrop, field map, script is relied on by tests that change a member by its
    // index. The backdrop is one flat colour, 0x204080, which the screenshot test looks for again.
    std::string s = std::to_string(n);
    return { { "level" + s + "b.bmp", BmpBytes(Picture(w, h, [](int, int) { return (uint32_t)0x204080; })) },
             { "level" + s + "f.bmp", BmpBytes(Picture(w, h, field)) },
             { "level" + s + ".lua", script } };
}

// Joins two levels into one pack, the members of a first and those of b after them, each in their
// own order. Nothing is renamed, so both sides need different level numbers.
std::vector<ZipMember> operator+(std::vector<ZipMember> a, const std::vector<ZipMember> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both angles are 0 and the only force has strength 0, so the dots fly level along y = 120 from x
// = 20 into the goal. That makes the outcome predictable without knowing the random draws.
const char *StraightScript = "Start(20, 120, 0, 0, 4) Succes(50) LevelName(\"TOOL TEST\") Force(100, 200, 0)";

// Gives each test a temporary folder of its own for packs and output. The fatal assertion in SetUp
// keeps the test body from running when pp-sim has not been built, so one clear message replaces a
// row of odd failures.
class Tools : public ::testing::Test {
protected:
    TempFolder tmp;
    void SetUp() override
    {
        ASSERT_EQ(access(Tool("pp-sim").c_str(), X_OK), 0) << "build the tools first: " << Tool("pp-sim");
    }
};

/*
** pp-sim
*/

TEST_F(Tools, SimPrintsTheLevelItsWindowsTheVictoryAndTheResult)
{
    // Positions are printed in units of 1/8192 pixel: the start (20, 120) becomes 20 * 8192 =
    // 163840 and 120 * 8192 = 983040, and the force at (100, 200) becomes 819200 and 1638400. The
    // last number of a force line is its strength as the script gave it.
    std::string pack = MakeZip(tmp.Path("straight.zip"), Level(1, StraightScript));
    Process o = RunTool(Tool("pp-sim"), { pack, "1" });
    ASSERT_EQ(o.ExitCode(), 0) << o.out;
    std::vector<std::string> l = Lines(o.out);
    // Ten is the least a won run can print: the level line, one force line, six windows, the
    // victory and the result.
    ASSERT_GE(l.size(), 10u) << o.out;
    EXPECT_EQ(l[0], "level 1 name \"TOOL TEST\" rate 50 wrap 0 start 163840 983040 0 0 4 forces 1");
    EXPECT_EQ(l[1], "force 0 819200 1638400 100 0");

    // Every dot flies straight into the goal: the first window counts the
    // 200 launches of spawning, the later ones all finish; victory comes in
    // the sixth window and the run ends when the level would advance.
    int windows = 0, lastFrame = 0, victory = 0, sixth = 0;
    // Starts after the level and force lines and stops before the last line, which is compared on
    // its own below. Writing i + 1 < size avoids subtracting from an unsigned size.
    for (size_t i = 2; i + 1 < l.size(); i++) {
        int k, f, c, r, p;
        // Only a window line fills all five numbers. Whatever does not match must be the victory
        // line, so an unexpected line of output fails the test instead of being passed over.
        if (sscanf(l[i].c_str(), "window %d frame %d finished %d launched %d rate %d", &k, &f, &c, &r, &p) == 5) {
            // Windows must be numbered 1, 2, 3 and so on without a gap, and their frames must rise
            // strictly.
            EXPECT_EQ(k, ++windows) << l[i];
            EXPECT_GT(f, lastFrame) << l[i];
            EXPECT_GT(r, 200) << l[i];
            // The percentage is cut off, not rounded: 150 finished of 201 launched would be 15000
            // / 201 = 74.
            EXPECT_EQ(p, c * 100 / r) << l[i];
            if (k == 1)
                EXPECT_EQ(f, 201) << l[i];
            if (k == 6)
                sixth = f;
            lastFrame = f;
        } else {
            // The victory line must follow the sixth window directly, before a seventh is printed,
            // so the count at this point has to be exactly 6.
            ASSERT_EQ(sscanf(l[i].c_str(), "victory frame %d", &victory), 1) << l[i];
            EXPECT_EQ(windows, 6);
        }
    }
    // Victory is declared in the very frame that closes the sixth window. The run then goes on for
    // 399 frames more, and the result line counts those too.
    EXPECT_EQ(victory, sixth);
    EXPECT_EQ(l.back(), "result won frames " + std::to_string(victory + 399));
}

// The same level wins when left alone, but 450 frames end before the sixth window. The result must
// then say not-won with exactly the number of frames asked for, and no victory line may appear.
TEST_F(Tools, SimStopsAfterTheFramesAsked)
{
    std::string pack = MakeZip(tmp.Path("straight.zip"), Level(1, StraightScript));
    Process o = RunTool(Tool("pp-sim"), { pack, "1", "--frames", "450" });
    ASSERT_EQ(o.ExitCode(), 0);
    std::vector<std::string> l = Lines(o.out);
    EXPECT_EQ(l.back(), "result not-won frames 450");
    EXPECT_EQ(o.out.find("victory"), std::string::npos);
}

// The arguments of --force are the index from 0, x, y and strength. Only force 1 is moved, to 30 *
// 8192 = 245760 and 41 * 8192 = 335872 with strength -5, while force 0 must keep the script's
// values. The four lines are the level, two forces and the result: a single frame closes no
// window.
TEST_F(Tools, SimMovesForcesBeforeTheFirstFrame)
{
    std::string pack = MakeZip(tmp.Path("two.zip"),
                               Level(1, "Start(20, 120, 0, 0, 4) Succes(50) Force(1, 2, 3) Force(4, 5, 6)"));
    Process o = RunTool(Tool("pp-sim"), { pack, "1", "--force", "1", "30", "41", "-5", "--frames", "1" });
    ASSERT_EQ(o.ExitCode(), 0);
    std::vector<std::string> l = Lines(o.out);
    ASSERT_EQ(l.size(), 4u) << o.out;
    EXPECT_EQ(l[1], "force 0 8192 16384 100 3");
    EXPECT_EQ(l[2], "force 1 245760 335872 100 -5");
    EXPECT_EQ(l[3], "result not-won frames 1");
}

TEST_F(Tools, SimIsRepeatableForASeedAndTheSeedMatters)
{
    // A wide fan against a wall: which dots crash depends on every draw.
    auto field = [](int x, int y) {
        // Goal fills the right edge above y = 120, and a green wall takes everything from x = 200
        // on in the lower half. With start angles from 0 to 90 and a force of 30, some dots finish
        // and others crash.
        return (uint32_t)(x >= 300 && y < 120 ? GOAL_RGB : x >= 200 && y >= 120 ? 0x00FF00 : FREE_RGB);
    };
    std::string pack = MakeZip(tmp.Path("fan.zip"),
                               Level(1, "Start(20, 120, 0, 90, 4) Succes(90) Force(150, 60, 30)", 320, 240, field));
    // No seed is given here, so equality with the second run also pins the default seed to 1. The
    // third run differs in nothing but the seed and must print something else.
    Process a = RunTool(Tool("pp-sim"), { pack, "1", "--frames", "1500" });
    Process b = RunTool(Tool("pp-sim"), { pack, "1", "--frames", "1500", "--seed", "1" });
    Process c = RunTool(Tool("pp-sim"), { pack, "1", "--frames", "1500", "--seed", "2" });
    ASSERT_EQ(a.ExitCode(), 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
}

TEST_F(Tools, SimPassesOnWhatLoadingPrints)
{
    // The failing call stands on the second line of the script, so Start, Succes and Force have
    // already taken effect. The level therefore still runs and the exit status is 0, with the Lua
    // message printed ahead of the level line.
    std::string pack = MakeZip(tmp.Path("err.zip"),
                               Level(1, "Start(20, 120, 0, 0, 4) Succes(50) Force(1, 1, 1)\nprint('x')"));
    Process o = RunTool(Tool("pp-sim"), { pack, "1", "--frames", "1" });
    ASSERT_EQ(o.ExitCode(), 0);
    std::vector<std::string> l = Lines(o.out);
    ASSERT_EQ(l.size(), 4u) << o.out;
    EXPECT_EQ(l[0], "LUA Error: level1.lua:2: attempt to call global 'print' (a nil value)");
    // Only the 14 characters up to the opening quote are compared, because this script sets no
    // name.
    EXPECT_EQ(l[1].compare(0, 14, "level 1 name \""), 0) << l[1];

    // A level the pack lacks is fatal, unlike the script error above: status 1, and the message is
    // the whole output. The X in it is literal and not replaced by the level number.
    Process missing = RunTool(Tool("pp-sim"), { pack, "2" });
    EXPECT_EQ(missing.ExitCode(), 1);
    EXPECT_EQ(missing.out, "FATAL: Couldn't find levelXb image!\n");
}

// Status 0 means the frames were run, 1 that the pack or level could not be loaded, and 2 that the
// arguments were wrong. An index for a force the level does not have counts as a wrong argument,
// although that can be known only after loading.
TEST_F(Tools, SimExitStatus)
{
    std::string pack = MakeZip(tmp.Path("straight.zip"), Level(1, StraightScript));
    // No name is too long for a pack the tools load by its path.
    std::string longName = MakeZip(tmp.Path(std::string(100, 'l') + ".zip"), Level(1, StraightScript));
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        { { pack, "1", "--frames", "1" }, 0 },
        { { longName, "1", "--frames", "1" }, 0 },
        { { tmp.Path("missing.zip"), "1" }, 1 },
        { { pack, "7" }, 1 },
        { {}, 2 },
        { { pack }, 2 },
        { { pack, "0" }, 2 },
        { { pack, "one" }, 2 },
        { { pack, "1", "--frames", "0" }, 2 },
        { { pack, "1", "--frames" }, 2 },
        { { pack, "1", "--seed", "x" }, 2 },
        { { pack, "1", "--force", "0", "1", "2" }, 2 },
        { { pack, "1", "--force", "1", "10", "10", "10" }, 2 },   // the level has one force
        { { pack, "1", "--shot" }, 2 },
        { { pack, "1", "--fast" }, 2 },
    };
    // The arguments are joined again just for the failure message, so that it shows which command
    // line gave the wrong status.
    for (const Case &c : cases) {
        std::string shown;
        for (const std::string &a : c.args)
            shown += " " + a;
        EXPECT_EQ(RunTool(Tool("pp-sim"), c.args).ExitCode(), c.status) << "pp-sim" << shown;
    }
}

TEST_F(Tools, SimShotIsTheLastFrame)
{
    std::string pack = MakeZip(tmp.Path("straight.zip"), Level(1, StraightScript));
    std::string shot = tmp.Path("shot.bmp");
    ASSERT_EQ(RunTool(Tool("pp-sim"), { pack, "1", "--frames", "300", "--shot", shot }).ExitCode(), 0);
    SDL_Surface *pic = IMG_Load(shot.c_str());
    ASSERT_TRUE(pic != NULL) << IMG_GetError();
    EXPECT_EQ(pic->w, 320);
    EXPECT_EQ(pic->h, 240);
    // The picture is copied to a 32-bit surface with fixed masks, so the pixels can be read the
    // same way whatever depth the BMP was saved in.
    SDL_Surface *rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_BlitSurface(pic, NULL, rgb, NULL);
    auto at = [&](int x, int y) {
        // The pitch is in bytes and may include padding, so it is divided by 4 to step over rows
        // of 32-bit pixels. Both sides of a comparison are reduced to 16-bit colour, so bits lost
        // to that format make no difference.
        uint32_t p = ((uint32_t *)rgb->pixels)[y * (rgb->pitch / 4) + x];
        return Rgb565(p & 0xFFFFFF);
    };
    EXPECT_EQ(at(2, 238), Rgb565(0x204080));   // the backdrop, away from dots and icons
    // With this level the whole stream lies on row 120. The scan covers x from 20, the start, up
    // to 299, the last column before the goal, and needs more than 20 orange pixels there, not an
    // exact number.
    int dots = 0;
    for (int x = 20; x < 300; x++)
        dots += at(x, 120) == 0xFD90;          // flying dots are orange lines
    EXPECT_GT(dots, 20);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(pic);
}

/*
** pp-pack --check
*/

struct Broken {
    // One case for pp-pack --check: the pack to build, one line it must report and the exit
    // status. The field what serves only to name the case in a failure message.
    const char *what;
    std::vector<ZipMember> members;
    int level;          // 0: a line about the whole pack
    const char *says;   // part of the line
    int status;
};

// A script that the check accepts without a word. Cases built on it are wrong in one chosen place,
// so the expected line cannot be hidden by, or confused with, some other problem.
const char *Good = "Start(20, 120, 0, 10, 4) Succes(50) LevelName(\"CLEAN\") Force(100, 100, 10)";

// Member names must be unique in the list, because after an erase the element that slides into
// place i is not looked at. A name that is not found leaves the list as it was, and the same goes
// for the two helpers below.
std::vector<ZipMember> Without(std::vector<ZipMember> m, const std::string &name)
{
    for (size_t i = 0; i < m.size(); i++)
        if (m[i].name == name)
            m.erase(m.begin() + i);
    return m;
}

// Changes the contents and keeps the name, to put something unreadable where the game expects a
// picture.
std::vector<ZipMember> Replaced(std::vector<ZipMember> m, const std::string &name, const std::string &data)
{
    for (ZipMember &z : m)
        if (z.name == name)
            z.data = data;
    return m;
}

// Changes the name and keeps the contents, so a sound picture ends up where the game does not look
// for it.
std::vector<ZipMember> Renamed(std::vector<ZipMember> m, const std::string &from, const std::string &to)
{
    for (ZipMember &z : m)
        if (z.name == from)
            z.name = to;
    return m;
}

TEST_F(Tools, CheckReportsEachProblemOnItsLevel)
{
    // Green covers x below 40, so the start point (20, 120) of the good script lands on wall.
    auto wall = [](int x, int y) { return (uint32_t)(x >= 300 ? GOAL_RGB : x < 40 ? 0x00FF00 : FREE_RGB); };
    // Smudges of almost-magenta out where the dots fly, and of almost-black
    // inside a block of wall no dot reaches.
    auto smudged = [](int x, int y) {
        // A single column at x = 150, ten pixels high, which is why the report counts 10 smudged
        // pixels and names (150, 0) as the first. They lie in open space, so this is a problem and
        // the status is 1.
        return (uint32_t)(x >= 300 ? GOAL_RGB : x == 150 && y < 10 ? 0xE90AE9 : FREE_RGB);
    };
    auto hidden = [](int x, int y) {
        // The green block is 40 by 40 and the smudge is one column in its middle, x = 120 and y
        // from 20 to 39, so 20 pixels. The smudge has to be tested before the block, or green
        // would cover it. No dot can get there, so it is only a warning and the status stays 0.
        bool block = x >= 100 && x < 140 && y >= 10 && y < 50, inside = x >= 110 && x < 130 && y >= 20 && y < 40;
        return (uint32_t)(x >= 300 ? GOAL_RGB : inside && x == 120 ? 0x100808 : block ? 0x00FF00 : FREE_RGB);
    };
    // The field map is 324 wide, not 322, because 324 is a multiple of 4: the pictures then differ
    // in size without also breaking the rule on widths.
    std::vector<ZipMember> mixed = Level(1, Good);
    mixed[0] = { "level1b.bmp", BmpBytes(Picture(320, 240, [](int, int) { return (uint32_t)0x204080; })) };
    mixed[1] = { "level1f.bmp", BmpBytes(Picture(324, 240, [](int x, int) { return (uint32_t)(x > 300 ? 0 : FREE_RGB); })) };
    // Pictures are counted at two bytes a pixel: 3000 x 2100 gives 12600000 bytes, below the limit
    // of 17829888 alone but not twice. The 4000 x 3000 BMP would need 24000000 and has no pixel
    // data at all, so its size must be judged before it is decoded. Status is 1 as soon as there
    // is a problem and 0 for warnings alone; the misnamed backdrop is worded as a warning, but it
    // leaves level 1 without one, hence its 1.
    std::vector<Broken> cases = {
        { "no field map", Without(Level(1, Good), "level1f.bmp"), 1, "field map level1f.bmp is missing", 1 },
        { "no script", Without(Level(1, Good), "level1.lua"), 1, "script level1.lua is missing", 1 },
        { "a gap", Level(1, Good) + Without(Level(2, Good), "level2b.bmp"), 2,
          "backdrop level2b.bmp is missing: the pack ends at level 1", 1 },
        { "misnamed", Renamed(Level(1, Good), "level1b.bmp", "level01b.bmp"), 1,
          "warning: level01b.bmp is misnamed", 1 },
        { "in a folder", Renamed(Level(1, Good), "level1f.bmp", "pack/level1f.bmp"), 1,
          "field map pack/level1f.bmp lies inside a folder", 1 },
        { "not a picture", Replaced(Level(1, Good), "level1b.bmp", "not a picture"), 1,
          "backdrop level1b.bmp is neither BMP nor PNG: the game reads only those two formats", 1 },
        { "a GIF", Replaced(Level(1, Good), "level1f.bmp", "GIF89a" + std::string(100, '\0')), 1,
          "field map level1f.bmp is neither BMP nor PNG", 1 },
        { "a damaged BMP", Replaced(Level(1, Good), "level1b.bmp", BmpFile({ 4, 4, 0x3004 }, std::string(72, 0))), 1,
          "backdrop level1b.bmp does not decode as a picture", 1 },
        { "too large for upper memory", Replaced(Level(1, Good), "level1b.bmp", BmpFile({ 4000, 3000 }, "")), 1,
          "backdrop level1b.bmp is too large: upper memory holds a picture of at most 17829888 bytes", 1 },
        // 12 MB each: either fits alone, not both.
        { "pictures upper memory cannot hold together", Level(1, Good, 3000, 2100), 1,
          "backdrop and field map cannot both be held in upper memory: each takes 12600000 bytes", 1 },
        { "a level 8,200 wide", Level(1, Good, 8200, 240), 0, "1 level, 1 playable", 0 },
        { "sizes differ", mixed, 1, "backdrop is 320x240 but the field map 324x240", 1 },
        { "no goal", Level(1, Good, 320, 240, [](int, int) { return (uint32_t)FREE_RGB; }), 1,
          "field map has no goal pixel", 1 },
        { "smudge where dots fly", Level(1, Good, 320, 240, smudged), 1,
          "field map has 10 smudged pixels beside the free space dots fly through, so the game takes them for "
          "walls: #E90AE9 at (150, 0) is almost free space (#FF00FF)", 1 },
        { "smudge inside a wall", Level(1, Good, 320, 240, hidden), 1,
          "warning: field map has 20 smudged pixels inside walls, where no dot comes, so the game takes them for "
          "walls: #100808 at (120, 20) is almost the goal (#000000)", 0 },
        { "odd width", Level(1, Good, 322, 240), 1, "field map width 322 is not a multiple of 4", 1 },
        { "start outside", Level(1, "Start(400, 120, 0, 0, 4) Succes(50) Force(1, 1, 1) LevelName('A')"), 1,
          "start point (400, 120) lies outside the 320x240 map", 1 },
        { "start on a wall", Level(1, Good, 320, 240, wall), 1,
          "start point (20, 120) is not on free space but on wall", 1 },
        { "start on the goal", Level(1, "Start(310, 120, 0, 0, 4) Succes(50) Force(1, 1, 1) LevelName('A')"), 1,
          "start point (310, 120) is not on free space but on goal", 1 },
        { "no start", Level(1, "Succes(50) Force(1, 1, 1) LevelName('A')"), 1, "script never calls Start", 1 },
        { "does not compile", Level(1, "Start(20, 120, 0, 0, 1.5)"), 1, "script fails: ", 1 },
        { "fails running", Level(1, std::string(Good) + "\nprint('hi')"), 1,
          "script fails: level1.lua:2: attempt to call global 'print' (a nil value)", 1 },
        { "a misspelt function", Level(1, "Start(20, 120, 0, 0, 4)\nSuccess(40)"), 1,
          "script fails: level1.lua:2: attempt to call global 'Success' (a nil value); did you mean Succes?", 1 },
        { "no force", Level(1, "Start(20, 120, 0, 0, 4) Succes(50) LevelName('A')"), 1, "script adds no force", 1 },
        { "no rate", Level(1, "Start(20, 120, 0, 0, 4) Force(1, 1, 1) LevelName('A')"), 1,
          "script never calls Succes", 1 },
        { "rate 0", Level(1, "Start(20, 120, 0, 0, 4) Succes(0) Force(1, 1, 1) LevelName('A')"), 1,
          "rate 0 is outside 1..100", 1 },
        { "rate 101", Level(1, "Start(20, 120, 0, 0, 4) Succes(101) Force(1, 1, 1) LevelName('A')"), 1,
          "rate 101 is outside 1..100", 1 },
        { "long name", Level(1, "Start(20, 120, 0, 0, 4) Succes(50) Force(1, 1, 1) LevelName('" +
                                std::string(70, 'N') + "')"), 1, "level name is 70 characters long", 1 },
        { "outside the font", Level(1, "Start(20, 120, 0, 0, 4) Succes(50) Force(1, 1, 1) LevelName('{Quiet}')"), 1,
          "warning: level name \"{Quiet}\" has characters the font cannot show", 0 },
        { "no level at all", { { "readme.txt", "later" } }, 0, "holds no level", 1 },
    };
    for (const Broken &c : cases) {
        std::string pack = MakeZip(tmp.Path(std::string("case.zip")), c.members);
        Process o = RunTool(Tool("pp-pack"), { "--check", pack });
        // Level 0 leaves out the level part, for lines about the pack as a whole. The text is
        // looked for anywhere in the output, so a case may give just the beginning of a long
        // message.
        std::string line = pack + ": " + (c.level ? "level " + std::to_string(c.level) + ": " : "") + c.says;
        EXPECT_NE(o.out.find(line), std::string::npos) << c.what << ": expected\n" << line << "\nin\n" << o.out;
        EXPECT_EQ(o.ExitCode(), c.status) << c.what << "\n" << o.out;
        // The check speaks in its own lines only, never in the game's.
        for (const std::string &l : Lines(o.out))
            EXPECT_EQ(l.rfind(pack + ": ", 0), 0u) << c.what << ": " << l;
        // The cases all use the same file name, so the archive is removed to keep one case from
        // meeting the pack of another.
        unlink(pack.c_str());
    }
}

// A script that does not compile sets nothing: that is said once, not
// again as every call it never made.
TEST_F(Tools, CheckSaysAFailedScriptOnce)
{
    // The script's Lua takes whole numbers only, so 1.5 stops it from compiling. Nothing on the
    // second line is ever run, and Success must not be reported as a misspelling.
    std::string pack = MakeZip(tmp.Path("broken.zip"), Level(1, "Start(20, 120, 0, 0, 1.5)\nSuccess(40)"));
    Process o = RunTool(Tool("pp-pack"), { "--check", pack });
    EXPECT_EQ(o.ExitCode(), 1);
    // One line for the failure and one for the summary. Start, Succes, Force and LevelName were
    // never called either, yet none of them may add to the count of 1 problem.
    std::vector<std::string> l = Lines(o.out);
    ASSERT_EQ(l.size(), 2u) << o.out;
    EXPECT_EQ(l[0].rfind(pack + ": level 1: script fails: level1.lua:1: malformed number near '1.5'", 0), 0u) << l[0];
    EXPECT_EQ(l[1], pack + ": 1 level, 0 playable, 1 problem, 0 warnings");
}

TEST_F(Tools, CheckAcceptsACleanPackAndNamesTooLongOrUnlisted)
{
    // Lower case is drawn as upper case, so it is no warning.
    std::string lower = "Start(20, 120, 0, 0, 4) Succes(50) Force(1, 1, 1) LevelName('Over the pillar')";
    std::string clean = MakeZip(tmp.Path("clean.zip"), Level(1, Good) + Level(2, lower));
    Process o = RunTool(Tool("pp-pack"), { "--check", clean });
    EXPECT_EQ(o.ExitCode(), 0) << o.out;
    // The whole output is compared: a pack with nothing wrong gets its summary line and no other.
    EXPECT_EQ(o.out, clean + ": 2 levels, 2 playable, 0 problems, 0 warnings\n");
    // One smudged pixel at (200, 20) sits in a grey block reaching from x = 191 to 209 and down to
    // y = 29. Grey counts as wall just as green does. A single pixel also checks the singular
    // wording, here and in the summary.
    std::string one = MakeZip(tmp.Path("one.zip"), Level(1, Good, 320, 240, [](int x, int y) {
        return (uint32_t)(x >= 300 ? GOAL_RGB : x == 200 && y == 20 ? 0x100000 : y < 30 && x > 190 && x < 210 ? 0x808080 : FREE_RGB);
    }));
    o = RunTool(Tool("pp-pack"), { "--check", one });
    EXPECT_EQ(o.ExitCode(), 0) << o.out;
    EXPECT_NE(o.out.find(one + ": level 1: warning: field map has 1 smudged pixel inside walls, where no dot comes, "
                               "so the game takes it for walls"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(one + ": 1 level, 1 playable, 0 problems, 1 warning\n"), std::string::npos) << o.out;

    // 54 letters and .zip make 58 characters, counted for the file name without its folder. The
    // check refuses this for the game's sake, while pp-sim runs a pack with a far longer name.
    std::string longName = MakeZip(tmp.Path(std::string(54, 'p') + ".zip"), Level(1, Good));
    o = RunTool(Tool("pp-pack"), { "--check", longName });
    EXPECT_EQ(o.ExitCode(), 1);
    EXPECT_NE(o.out.find(longName + ": pack file name is 58 characters long"), std::string::npos) << o.out;

    // The contents are the same good zip; the ending of the name alone makes the check fail.
    std::string unlisted = MakeZip(tmp.Path("pack.7z"), Level(1, Good));
    o = RunTool(Tool("pp-pack"), { "--check", unlisted });
    EXPECT_EQ(o.ExitCode(), 1);
    EXPECT_NE(o.out.find(unlisted + ": the pack menu lists only"), std::string::npos) << o.out;

    o = RunTool(Tool("pp-pack"), { "--check", tmp.Path("nothing.zip") });
    EXPECT_EQ(o.ExitCode(), 1);

    // A FIFO is named, not waited on.
    std::string fifo = tmp.Path("pipe.zip");
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does. The tool has to look at the file type before it opens the file, or this test would
    // hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    o = RunTool(Tool("pp-pack"), { "--check", fifo });
    EXPECT_EQ(o.ExitCode(), 1);
    EXPECT_NE(o.out.find(fifo + ": is a FIFO, not a pack file"), std::string::npos) << o.out;
}

/*
** pp-pack building
*/

std::vector<std::string> MemberNames(const std::string &zip)
{
    // Lists the members in the order the archive holds them, which the build test compares as
    // well. A file that cannot be opened gives an empty list, so the comparison fails in the
    // ordinary way. The names used here are much shorter than the buffer, which leaves room for
    // the closing zero.
    std::vector<std::string> names;
    unzFile z = unzOpen(zip.c_str());
    if (!z)
        return names;
    for (int err = unzGoToFirstFile(z); err == UNZ_OK; err = unzGoToNextFile(z)) {
        char name[256];
        unz_file_info info;
        unzGetCurrentFileInfo(z, &info, name, sizeof(name), NULL, 0, NULL, 0);
        names.push_back(name);
    }
    unzClose(z);
    return names;
}

TEST_F(Tools, PackBuildsTheSameArchiveFromTheSameFolder)
{
    // Level 2 comes first, so index 3 is the backdrop of level 1. The text file written below
    // belongs to no level and must not turn up in the archive.
    std::vector<ZipMember> m = Level(2, Good) + Level(1, Good);
    m[3].name = "LEVEL1B.BMP";   // stored under the game's own spelling
    for (const ZipMember &z : m)
        WriteFile(tmp.Path("src/" + z.name), z.data);
    WriteFile(tmp.Path("src/notes.txt"), "ideas");
    std::string a = tmp.Path("a.zip"), b = tmp.Path("b.zip");
    Process o = RunTool(Tool("pp-pack"), { tmp.Path("src"), a });
    ASSERT_EQ(o.ExitCode(), 0) << o.out;
    EXPECT_NE(o.out.find(a + ": 2 levels, 2 playable, 0 problems"), std::string::npos) << o.out;
    // Members go by level number and then backdrop, field map, script. This is not alphabetical
    // order, which would put level1.lua before level1b.bmp.
    std::vector<std::string> want = { "level1b.bmp", "level1f.bmp", "level1.lua",
                                      "level2b.bmp", "level2f.bmp", "level2.lua" };
    EXPECT_EQ(MemberNames(a), want);
    // Files of another age give the same bytes: nothing of the file system
    // but the contents goes into the archive.
    struct timeval then[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    // Zip entries carry a modification time, so a tool that copied it from the files would give
    // different bytes now. All sources are set to one old time between the two builds.
    for (const auto &e : std::filesystem::directory_iterator(tmp.Path("src")))
        utimes(e.path().c_str(), then);
    ASSERT_EQ(RunTool(Tool("pp-pack"), { tmp.Path("src"), b }).ExitCode(), 0);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
}

TEST_F(Tools, PackLeavesNoArchiveForALevelThatWouldNotPlay)
{
    // The script is complete except for a force, which is enough to make the level unplayable.
    std::vector<ZipMember> m = Level(1, "Start(20, 120, 0, 0, 4) Succes(50) LevelName('A')");
    for (const ZipMember &z : m)
        WriteFile(tmp.Path("src/" + z.name), z.data);
    std::string out = tmp.Path("out.zip");
    // A pack built before from a good folder goes too: what is left must play.
    for (const ZipMember &z : Level(1, Good))
        WriteFile(tmp.Path("good/" + z.name), z.data);
    // This first build must succeed, or the check that the archive is gone would prove nothing:
    // there would have been none to remove.
    Process good = RunTool(Tool("pp-pack"), { tmp.Path("good"), out });
    ASSERT_EQ(good.ExitCode(), 0) << good.out;
    EXPECT_NE(good.out.find("pp-pack: wrote " + out + " with 3 members\n"), std::string::npos) << good.out;

    Process o = RunTool(Tool("pp-pack"), { tmp.Path("src"), out });
    EXPECT_EQ(o.ExitCode(), 1);
    EXPECT_NE(o.out.find("level 1: script adds no force"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("wrote"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("pp-pack: " + out + " not written"), std::string::npos) << o.out;
    // A result other than 0 from access means the file is not there. Neither the earlier archive
    // nor a half-written one under the .part name may remain after a refused build.
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    EXPECT_NE(access((out + ".part").c_str(), F_OK), 0);
    // A source folder that does not exist is a failure, status 1; leaving out the output file is a
    // wrong command line, status 2.
    EXPECT_EQ(RunTool(Tool("pp-pack"), { tmp.Path("empty-folder-that-is-not-there"), out }).ExitCode(), 1);
    EXPECT_EQ(RunTool(Tool("pp-pack"), { tmp.Path("src") }).ExitCode(), 2);
}

/*
** pp-play
*/

TEST_F(Tools, PlayStartsAtTheLevelAskedAndReloadsWhenThePackChanges)
{
    // The level name is the only thing that differs between the packs, and pp-play prints it, so
    // the output shows which version was loaded.
    auto named = [](const char *name) {
        return std::string("Start(20, 120, 0, 0, 4) Succes(100) Force(160, 60, 0) LevelName('") + name + "')";
    };
    std::string pack = tmp.Path("authoring.zip");
    MakeZip(pack, Level(1, named("ONE")) + Level(2, named("TWO")));
    std::string scratch = tmp.Path("scratch/");
    Command c;
    c.argv = { Tool("pp-play"), pack, "2" };
    // The dummy drivers let SDL run without a display or a sound device. TMPDIR points into the
    // test's own folder, so whatever the player leaves behind can be seen at the end.
    c.env = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "PP_MUSIC_DIR=", "TMPDIR=" + scratch };
    Process play;
    ASSERT_TRUE(play.Start(c));
    // The pack is replaced only after level 2 has been announced. If it were done sooner, the
    // first load might already read the new file and no change would be noticed.
    ASSERT_TRUE(play.ReadUntil("pp-play: level 2: TWO\n", 30000)) << play.out;

    // Written beside it and moved over it, as an editor or pp-pack does.
    MakeZip(tmp.Path("new.zip"), Level(1, named("ONE")) + Level(2, named("TWO AGAIN")));
    // Both names lie in the same folder, so the rename swaps the files in one step and the player
    // cannot catch a half-written archive.
    ASSERT_EQ(rename(tmp.Path("new.zip").c_str(), pack.c_str()), 0);
    ASSERT_TRUE(play.ReadUntil("pp-play: level 2: TWO AGAIN\n", 30000)) << play.out;
    EXPECT_NE(play.out.find("changed, loading level 2 again"), std::string::npos) << play.out;

    // The player runs until it is told to stop, so the test ends it with a signal. It must take
    // SIGTERM as a request to quit in order: status 0 and its scratch files removed. Waiting comes
    // first, since the status and the clean-up are settled only once it has ended.
    play.Signal(SIGTERM);
    play.Wait(30000);
    EXPECT_EQ(play.ExitCode(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "the scratch folder is left behind";
}

TEST_F(Tools, PlaySaysWhenThePackLacksTheLevel)
{
    // The player has to give up by itself here, and the time limit keeps the test from hanging if
    // it stays open.
    std::string pack = MakeZip(tmp.Path("one.zip"), Level(1, StraightScript));
    Command c;
    c.argv = { Tool("pp-play"), pack, "5" };
    c.env = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "PP_MUSIC_DIR=" };
    Process play = RunCommand(c, 30000);
    EXPECT_EQ(play.ExitCode(), 1) << play.out;
    EXPECT_NE(play.out.find("pp-play: " + pack + " has no level 5: it has 1 level\n"), std::string::npos) << play.out;
}

/*
** pp-solve and pp-grade
*/

// A level whose goal no dot can reach: the solver tries and says it found
// nothing; a level won as it stands is found at once.
TEST_F(Tools, SolveSaysWhetherItFoundAWin)
{
    // The green wall spans the full height from x = 280 to 299, directly in front of the goal, so
    // there is no way round it whatever the force does.
    auto sealed = [](int x, int) { return (uint32_t)(x >= 300 ? GOAL_RGB : x >= 280 ? 0x00FF00 : FREE_RGB); };
    std::string pack = MakeZip(tmp.Path("solve.zip"), Level(1, Good, 320, 240, sealed) + Level(2, StraightScript));
    // One round, four cells and 300 frames keep the search short. The message still speaks of
    // 10000 frames, so that limit is not the one set by --frames.
    Process none = RunTool(Tool("pp-solve"), { pack, "1", "--rounds", "1", "--cells", "4", "--frames", "300" });
    EXPECT_EQ(none.ExitCode(), 1) << none.out;
    EXPECT_NE(none.out.find("found nothing: no setting tried wins seeds 1-3 within 10000 frames\n"), std::string::npos)
        << none.out;
    EXPECT_EQ(none.out.find("solution"), std::string::npos) << none.out;

    Process found = RunTool(Tool("pp-solve"), { pack, "2", "--rounds", "1", "--cells", "4", "--frames", "600" });
    EXPECT_EQ(found.ExitCode(), 0) << found.out;
    // A solution line gives the force's index, x, y and strength in the script's own units. Here
    // it must be the setting from the script itself, since that already wins.
    EXPECT_NE(found.out.find("solution 0 100 200 0\n"), std::string::npos) << found.out;
    // Holding both place and power leaves nothing of a force to search, and level 1 has no force
    // but number 0. Both are wrong arguments, status 2, not a search that found nothing.
    EXPECT_EQ(RunTool(Tool("pp-solve"), { pack, "1", "--hold", "place", "--hold", "power" }).ExitCode(), 2);
    EXPECT_EQ(RunTool(Tool("pp-solve"), { pack, "1", "--vary", "1" }).ExitCode(), 2);
}

TEST_F(Tools, GradeMeasuresNudgesRandomSettingsAndTheBeam)
{
    // Straight into a goal as tall as the level: nothing but a strong
    // force near the stream spoils it.
    std::string pack = MakeZip(tmp.Path("grade.zip"), Level(1, StraightScript));
    // The setting graded is the script's own. The five lines expected are the level, the setting,
    // the nudges, the random settings and the beam.
    Process o = RunTool(Tool("pp-grade"), { pack, "1", "--force", "0", "100", "200", "0", "--nudges", "8",
                                            "--random", "8", "--beam" });
    ASSERT_EQ(o.ExitCode(), 0) << o.out;
    std::vector<std::string> l = Lines(o.out);
    ASSERT_EQ(l.size(), 5u) << o.out;
    EXPECT_EQ(l[0], "level 1 \"TOOL TEST\" rate 50, 320x240, 1 force");
    EXPECT_EQ(l[1].rfind("setting won seeds 1-3 by frame ", 0), 0u) << l[1];
    EXPECT_EQ(l[2], "nudges 8: 8 won (100.0 %)");
    int won, of;
    // The number of settings tried comes first in the line and the number won second. A random
    // force may be strong enough to spoil the stream, so at least one win is asked for and not all
    // 8, while small nudges must all win.
    ASSERT_EQ(sscanf(l[3].c_str(), "random %d: %d won", &of, &won), 2) << l[3];
    EXPECT_EQ(of, 8);
    EXPECT_GT(won, 0);
    EXPECT_EQ(l[4].rfind("beam ", 0), 0u) << l[4];
    EXPECT_EQ(RunTool(Tool("pp-grade"), { pack, "1", "--force", "1", "1", "1", "1" }).ExitCode(), 2);
}

/*
** pp-levelgen
*/

// The README's example level, built from its source the way the packs are.
TEST_F(Tools, LevelgenBuildsAPackThatPlaysFromASource)
{
    // The solution line holds the same force, 0 212 122 50, that pp-sim is given further down. The
    // dots start above the wall and the goal lies below it, so they have to be bent round its open
    // right end at x = 220.
    WriteFile(tmp.Path("src/01-first.lvl"), "name     AROUND THE BEND\n"
                                            "teaches  move\n"
                                            "size     320 240\n"
                                            "theme    gold\n"
                                            "border   6\n"
                                            "start    110 60 0 8 5\n"
                                            "rate     30\n"
                                            "force    40 200 50\n"
                                            "wall     rect 6 110 220 130\n"
                                            "goal     rect 20 150 120 234\n"
                                            "solution 0 212 122 50\n");
    ASSERT_EQ(RunTool(Tool("pp-levelgen"), { tmp.Path("src"), tmp.Path("out") }).ExitCode(), 0);
    std::vector<std::string> want = { "level1.lua", "level1b.bmp", "level1f.bmp" };
    std::vector<std::string> got;
    for (const auto &e : std::filesystem::directory_iterator(tmp.Path("out")))
        got.push_back(e.path().filename());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared; want is written in sorted order for that reason.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    std::string pack = tmp.Path("bend.zip");
    // The generated files go through pp-pack, which builds only what passes its check, so this
    // also shows that they follow the rules for a playable level.
    Process o = RunTool(Tool("pp-pack"), { tmp.Path("out"), pack });
    ASSERT_EQ(o.ExitCode(), 0) << o.out;
    Process won = RunTool(Tool("pp-sim"), { pack, "1", "--force", "0", "212", "122", "50" });
    EXPECT_NE(won.out.find("result won"), std::string::npos) << won.out;

    // A source that says no idea, or an idea there is none of, is refused
    // with its file and line.
    WriteFile(tmp.Path("bad/01.lvl"), "name A\nstart 20 20 0 0 4\nrate 50\nforce 1 1 1\n");
    Command c;
    c.argv = { Tool("pp-levelgen"), tmp.Path("bad"), tmp.Path("badout") };
    // The refusals are looked for in the combined output, because RunTool would leave standard
    // error out.
    c.errToo = true;
    Process bad = RunCommand(c);
    EXPECT_EQ(bad.ExitCode(), 1);
    EXPECT_NE(bad.out.find(tmp.Path("bad/01.lvl") + ": no idea: say what the level teaches or needs"), std::string::npos)
        << bad.out;
    // The same file is overwritten, so the command built above can be run again unchanged.
    WriteFile(tmp.Path("bad/01.lvl"), "name A\nneeds luck\n");
    bad = RunCommand(c);
    EXPECT_NE(bad.out.find(tmp.Path("bad/01.lvl") + ":2: unknown idea luck"), std::string::npos) << bad.out;
}

}  // namespace
