/*
 * Builds small level packs, loads them through the game's loader and checks what is left in its
 * globals, the returned surfaces, the printed lines and LevelError. A test writes a pack, Load
 * picks it and captures stdout into `out`, and Script does both for a single script. The globals
 * outlive a load, so tests first give SuccesRate a marker such as 11 and read from it how far a
 * script got. A script error does not fail a load, so its result alone says little: the text and
 * code must be checked too.
 */
#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "PackFixture.h"

// Holds the surfaces and the printed text of the latest load. The surfaces belong to the fixture,
// which deletes them in Unload, at the latest when the test ends.
class Levels : public PackTest {
protected:
    Surface *backdrop = NULL, *field = NULL;
    std::string out;

    // Loads level `level` of pack `file`; the printed lines land in out.
    int Load(const char *file, int level)
    {
        snprintf(LoadPack, sizeof(LoadPack), "%s", file);
        LevelNum = level;
        // Forgets the old surfaces without deleting them, so a test that loads again after a
        // success calls Unload first.
        backdrop = field = NULL;
        testing::internal::CaptureStdout();
        int ok = LoadLevel(&backdrop, &field);
        out = testing::internal::GetCapturedStdout();
        return ok;
    }
    // Runs a script as level 1 of a fresh pack.
    int Script(const std::string &script)
    {
        Pack("s.zip", std::vector<TestLevel>{ { 8, 8, [](int, int) { return (uint32_t)FREE_RGB; }, script } });
        int ok = Load("s.zip", 1);
        // Only the surfaces go; the globals the script set, `out` and LevelError stay for the test
        // to look at.
        Unload();
        return ok;
    }
    // The line LevelError says the last load printed.
    static std::string Said()
    {
        // These two codes go with no printed line, so the text comes back bare, and comparing it
        // with an empty `out` also demands that it is empty.
        if (LevelError.Code == LOAD_OK || LevelError.Code == LOAD_NO_PACK)
            return LevelError.Text;
        return (LevelError.Code == LOAD_SCRIPT_ERROR ? "LUA Error: " : "FATAL: ") +
               std::string(LevelError.Text) + "\n";
    }
    // Deleting null does nothing and the pointers are cleared, so TearDown may follow a test's own
    // Unload.
    void Unload()
    {
        delete backdrop;
        delete field;
        backdrop = field = NULL;
    }
    void TearDown() override
    {
        Unload();
        PackTest::TearDown();
    }
};

TEST_F(Levels, LoadsImagesAndRunsTheScript)
{
    TestLevel l;
    // Not a multiple of four on purpose: the loaded width is 324, the next one up.
    l.w = 321;
    l.h = 250;
    l.field = [](int x, int y) { return (uint32_t)(x == 5 && y == 6 ? GOAL_RGB : FREE_RGB); };
    l.script = "Start(160, 120, 90, 30, 3)\nSucces(60)\nForce(100, 50, -20)\nForce(1, 2, 3)\n"
               "LevelName('FIRST STEPS')\nWrap(1)\n";
    Pack("one.zip", { l });
    ASSERT_TRUE(Load("one.zip", 1)) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(backdrop->GetWidth(), 324);
    EXPECT_EQ(field->GetHeight(), 250);
    // Pixels come back as 16-bit values: the goal is 0 and free space 0xF81F, full red and blue
    // without green.
    EXPECT_EQ(field->GetPixel(TVector(5, 6)), 0);
    EXPECT_EQ(field->GetPixel(TVector(6, 6)), 0xF81F);
    // Positions are fixed point with 8192 to the pixel: 160 * 8192 = 1310720. Angles count 4096 to
    // the circle, so 90 degrees are 1024, and 30 degrees are 341.33, cut to 341.
    EXPECT_EQ(StartLoc.X, 1310720);
    EXPECT_EQ(StartLoc.Y, 983040);
    EXPECT_EQ(StartDir, 1024);
    EXPECT_EQ(StartDirRnd, 341);
    EXPECT_EQ(StartSpeed, 3);
    EXPECT_EQ(SuccesRate, 60);
    EXPECT_STREQ(LevelName, "FIRST STEPS");
    EXPECT_EQ(Wrap, 1);
    ASSERT_EQ(ForceList.size(), 2u);
    EXPECT_EQ(ForceList[0]->Loc.X, 819200);
    EXPECT_EQ(ForceList[0]->Loc.Y, 409600);
    // The script gives a force only x, y and power; the radius of 100 comes from the loader.
    EXPECT_EQ(ForceList[0]->Radius, 100);
    EXPECT_EQ(ForceList[0]->Power, -20);
    EXPECT_EQ(ForceList[1]->Power, 3);
}

TEST_F(Levels, MemberNamesIgnoreCaseButNotFolders)
{
    // Each level adds its backdrop, field map and script in this order, and the indexes here and
    // in later tests rely on it: level 2's field map is 3 + 1 = 4.
    std::vector<ZipMember> m = LevelMembers({ TestLevel() });
    m[0].name = "LEVEL1B.BMP";
    m[1].name = "level1F.bmp";
    m[2].name = "Level1.Lua";
    m[2].data = "Succes(42)";
    Pack("case.zip", m);
    EXPECT_TRUE(Load("case.zip", 1)) << out;
    EXPECT_EQ(SuccesRate, 42);
    Unload();

    m = LevelMembers({ TestLevel() });
    m[0].name = "pack/level1b.bmp";
    Pack("folder.zip", m);
    EXPECT_FALSE(Load("folder.zip", 1));
    EXPECT_EQ(out, "FATAL: Couldn't find levelXb image!\n");
}

TEST_F(Levels, FailuresCloseThePackAndRunNoScript)
{
    // The scripts in these packs would set 77, so 11 left after a failure proves that none ran.
    SuccesRate = 11;
    std::vector<TestLevel> three(3);
    for (auto &l : three)
        l.script = "Succes(77)";
    Pack("three.zip", three);

    std::vector<ZipMember> nofield = LevelMembers(three);
    nofield.erase(nofield.begin() + 4);   // level 2's field map
    Pack("nofield.zip", nofield);
    std::vector<ZipMember> noscript = LevelMembers(three);
    noscript.erase(noscript.begin() + 2);   // level 1's script
    Pack("noscript.zip", noscript);
    WriteFile("packs/notazip.zip", "PK this is not an archive");

    // The same missing backdrop ends differently by level: level 4 of a three-level pack turns
    // LevelNum into 999, while level 1 of a pack without levels leaves it at 1. The other failures
    // keep the number too.
    const struct { const char *pack; int level; const char *printed; int levelAfter, code; } cases[] = {
        { "missing.zip", 1, "", 1, LOAD_NO_PACK },
        { "notazip.zip", 2, "", 2, LOAD_NO_PACK },
        { "three.zip", 4, "FATAL: Couldn't find levelXb image!\n", 999, LOAD_NO_BACKDROP },
        { "nofield.zip", 2, "FATAL: Couldn't find levelXf image!\n", 2, LOAD_NO_FIELD },
        { "noscript.zip", 1, "FATAL: Couldn't find levelX.lua!\n", 1, LOAD_NO_SCRIPT },
        { "empty.zip", 1, "FATAL: Couldn't find levelXb image!\n", 1, LOAD_NO_BACKDROP },
    };
    Pack("empty.zip", std::vector<ZipMember>{ { "readme.txt", "hello" } });
    for (auto &c : cases) {
        // Set before each load so that the 0 below shows the reset happening even when the pack
        // cannot be opened.
        Wrap = 1;
        EXPECT_FALSE(Load(c.pack, c.level)) << c.pack;
        EXPECT_EQ(out, c.printed) << c.pack;
        EXPECT_EQ(LevelError.Code, c.code) << c.pack;
        EXPECT_EQ(Said(), c.printed) << c.pack;
        EXPECT_EQ(LevelNum, c.levelAfter) << c.pack;
        EXPECT_EQ(Wrap, 0) << c.pack;
        EXPECT_EQ(SuccesRate, 11) << c.pack;
    }
    EXPECT_TRUE(Load("three.zip", 3));
    EXPECT_EQ(SuccesRate, 77);
    EXPECT_EQ(LevelError.Code, LOAD_OK);
}

// The tools load packs from wherever the author keeps them, under any
// name, and the game's own pack and level stay as they were.
TEST_F(Levels, APackLoadsFromAnyPathWithoutTouchingTheGamesChoice)
{
    std::vector<TestLevel> two(2);
    two[1].script = "Succes(64) LevelName('AWAY')";
    // At 84 characters the file name is longer than a load through LoadPack accepts, so this also
    // shows that the path is not squeezed through that buffer.
    std::string path = tmp.Path("elsewhere/" + std::string(80, 'p') + ".zip");
    MakeZip(path, LevelMembers(two));
    // Markers only: no pack of this name is made, so a load that went by these globals would fail.
    snprintf(LoadPack, sizeof(LoadPack), "%s", "chosen.zip");
    LevelNum = 7;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(LoadPackLevel(path.c_str(), 2, &backdrop, &field));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(SuccesRate, 64);
    EXPECT_STREQ(LevelName, "AWAY");
    EXPECT_STREQ(LoadPack, "chosen.zip");
    EXPECT_EQ(LevelNum, 7);
    Unload();

    // The end of a pack is the game's business: the number stays.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadPackLevel(path.c_str(), 3, &backdrop, &field));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FATAL: Couldn't find levelXb image!\n");
    EXPECT_EQ(LevelError.Code, LOAD_NO_BACKDROP);
    EXPECT_EQ(LevelNum, 7);
    backdrop = field = NULL;
}

// Quiet, a load prints nothing, not even for a picture that does not
// decode, and still says what went wrong.
TEST_F(Levels, AQuietLoadKeepsItsErrorAndPrintsNothing)
{
    std::vector<ZipMember> m = LevelMembers({ TestLevel() });
    // Two faults in one pack, a backdrop that does not decode and a script that fails on its
    // second line. Neither fails the load, and LevelError ends up with the script's.
    m[0].data = "BM but not a picture";
    m[2].data = "Succes(5)\nprint('hi')";
    Pack("quiet.zip", m);
    QuietLog = 1;
    EXPECT_TRUE(Load("quiet.zip", 1));
    // A global, so it is set back at once; left on, it would silence the loud load below and the
    // tests that follow.
    QuietLog = 0;
    EXPECT_EQ(out, "");
    EXPECT_EQ(backdrop->GetWidth(), 0);
    EXPECT_EQ(SuccesRate, 5);
    EXPECT_EQ(LevelError.Code, LOAD_SCRIPT_ERROR);
    EXPECT_STREQ(LevelError.Text, "[string \"?\"]:2: attempt to call global 'print' (a nil value)");
    Unload();

    // Loud again, the same load prints both lines.
    EXPECT_TRUE(Load("quiet.zip", 1));
    EXPECT_EQ(out, "Failed to load from RWops\nLUA Error: " + std::string(LevelError.Text) + "\n");
}

TEST_F(Levels, APackNameTooLongForThePathIsRefused)
{
    // The last four letters are overwritten, so the lengths stay 57 and 58, extension included:
    // the longest name accepted and the first one refused.
    std::string fits(57, 'p'), over(58, 'p');
    fits.replace(53, 4, ".zip");
    over.replace(54, 4, ".zip");
    Pack(fits, std::vector<TestLevel>{ TestLevel() });
    Pack(over, std::vector<TestLevel>{ TestLevel() });
    EXPECT_TRUE(Load(fits.c_str(), 1)) << out;
    Unload();
    EXPECT_FALSE(Load(over.c_str(), 1));
    EXPECT_EQ(out, "FATAL: Pack file name too long: " + over + "\n");
    EXPECT_EQ(LevelError.Code, LOAD_LONG_NAME);
    EXPECT_EQ(Said(), out);
}

TEST_F(Levels, TheScriptEnvironment)
{
    // A rate of 11 means the script did not compile and nothing ran; 5 means it ran up to the
    // failing call. Numbers are 32-bit integers with C's rules: 010 is octal 8, -7 % 3 is -1 where
    // stock Lua gives 2, 7 / -2 is cut to -3, and 2147483647 + 1 wraps to the lowest value.
    // Fractions and exponents are syntax errors. Division by zero and the lowest value over -1
    // must end as script errors, as in C they could stop the whole program.
    const struct { const char *script; int rate; const char *error; } cases[] = {
        { "Succes(010)", 8, NULL },
        { "Succes(0x1F)", 31, NULL },
        { "Succes(-7 % 3)", -1, NULL },
        { "Succes(7 / -2)", -3, NULL },
        { "Succes(2 ^ -1)", 0, NULL },
        { "Succes(2 ^ 10)", 1024, NULL },
        { "Succes('60')", 60, NULL },
        { "local t = {} t[3] = 4 Succes(#t + t[3])", 4, NULL },
        { "local function f(n) if n < 2 then return n end return f(n-1) + f(n-2) end Succes(f(10))", 55, NULL },
        { "Succes(2147483647 + 1)", -2147483647 - 1, NULL },
        { "Succes(5) Succes(1.5)", 11, "[string \"?\"]:1: malformed number near '1.5'" },
        { "Succes(5) Succes(09)", 11, "malformed number near '09'" },
        { "Succes(5) Succes(1e3)", 11, "malformed number near '1e3'" },
        { "Succes(5)\nprint('hi')\nSucces(6)", 5, "[string \"?\"]:2: attempt to call global 'print' (a nil value)" },
        { "Succes(5)\nSucces(1 / 0)", 5, "[string \"?\"]:2: " },
        { "Succes(5)\nlocal z = 0\nSucces(1 % z)", 5, "[string \"?\"]:3: " },
        { "Succes(5)\nSucces((-2147483647 - 1) / -1)", 5, "[string \"?\"]:2: " },
        { "Succes(5) Succes('sixty')", 5, "bad argument #1 to 'Succes' (number expected, got string)" },
        { "Succes(5) Succes()", 5, "bad argument #1 to 'Succes' (number expected, got no value)" },
        { "Succes(5) string.len('x')", 5, "attempt to index global 'string' (a nil value)" },
        { "Succes(", 11, "[string \"?\"]:1: unexpected symbol near '<eof>'" },
    };
    for (auto &c : cases) {
        SuccesRate = 11;
        EXPECT_TRUE(Script(c.script)) << c.script;
        EXPECT_EQ(SuccesRate, c.rate) << c.script;
        if (c.error) {
            // rfind from position 0 can match only at the start, so this tests the prefix; the
            // message itself may stand anywhere after it.
            EXPECT_EQ(out.rfind("LUA Error: ", 0), 0u) << c.script << "\n" << out;
            EXPECT_NE(out.find(c.error), std::string::npos) << c.script << "\n" << out;
            EXPECT_EQ(LevelError.Code, LOAD_SCRIPT_ERROR) << c.script;
        } else {
            EXPECT_EQ(out, "") << c.script;
            EXPECT_EQ(LevelError.Code, LOAD_OK) << c.script;
        }
        EXPECT_EQ(Said(), out) << c.script;
    }
}

TEST_F(Levels, ABadArgumentChangesNothing)
{
    // Raw units, not pixels. Start lacks its third argument, and the first two must not be stored
    // either: arguments are all checked before anything changes.
    StartLoc = TVector(1, 2);
    StartDir = 3;
    Script("Start(160, 120)");
    EXPECT_NE(out.find("bad argument #3 to 'Start' (number expected, got no value)"), std::string::npos) << out;
    EXPECT_EQ(StartLoc.X, 1);
    EXPECT_EQ(StartDir, 3);
    Script("Force(1, 2)");
    EXPECT_TRUE(ForceList.empty());

    // Negative angles keep their sign, -45 giving -512, and one degree is 11.38 units, cut to 11.
    // Lua turns the number 12 into a string for LevelName.
    Script("Start(0, 0, -45, 1, 0) LevelName(12)");
    EXPECT_EQ(StartDir, -512);
    EXPECT_EQ(StartDirRnd, 11);
    EXPECT_STREQ(LevelName, "12");
}

TEST_F(Levels, LevelNamesAreCutTo63Characters)
{
    std::string n63(63, 'N'), n1000(1000, 'M');
    Script("LevelName('" + n63 + "')");
    EXPECT_EQ(std::string(LevelName), n63);
    Script("LevelName('" + n1000 + "')");
    EXPECT_EQ(std::string(LevelName), std::string(63, 'M'));
}

TEST_F(Levels, OnlyWrapIsResetForEveryLevel)
{
    std::vector<TestLevel> two(2);
    two[0].script = "Wrap(1) Succes(30) LevelName('ONE') Start(1, 2, 3, 4, 5)";
    // With nothing set by the second level, the first one's rate, name and start stay in force; a
    // level that needs its own values has to state them.
    two[1].script = "";
    Pack("two.zip", two);
    ASSERT_TRUE(Load("two.zip", 1));
    EXPECT_EQ(Wrap, 1);
    Unload();
    ASSERT_TRUE(Load("two.zip", 2));
    EXPECT_EQ(Wrap, 0);
    EXPECT_EQ(SuccesRate, 30);
    EXPECT_STREQ(LevelName, "ONE");
    EXPECT_EQ(StartSpeed, 5);
    EXPECT_TRUE(ForceList.empty());
}

TEST_F(Levels, ScriptsAreBounded)
{
    // Each script sets 5 first, which proves that it started before a limit ended it. The second
    // doubles its string each round and soon hits the memory cap. The third holds at most 2 MB,
    // but copying it a million times would add up to about 10^12 bytes. Since either of two limits
    // may stop that one, its expected text is empty, which find matches in any message.
    const struct { const char *script; const char *error; } cases[] = {
        // Stopped by its instruction count, or by the clock on a slow machine.
        { "Succes(5) while true do end", "script stopped after " },
        { "Succes(5) local s = 'x' while true do s = s .. s end", "not enough memory" },
        // Quadratic copying stays under the live cap; the total or the clock stops it.
        { "Succes(5) local s = '' for i = 1, 1000000 do s = 14 .. s end", "" },
    };
    for (auto &c : cases) {
        SuccesRate = 11;
        Script(c.script);
        EXPECT_EQ(SuccesRate, 5) << c.script;
        EXPECT_EQ(out.rfind("LUA Error: ", 0), 0u) << out;
        EXPECT_NE(out.find(c.error), std::string::npos) << c.script << "\n" << out;
    }
}

// lua_dump hands over the chunk in pieces, so they are appended to the string behind `ud`;
// returning 0 tells it to go on.
static int Writer(lua_State *, const void *p, size_t n, void *ud)
{
    ((std::string *)ud)->append((const char *)p, n);
    return 0;
}

TEST_F(Levels, PrecompiledAndOversizedScriptsAreRefused)
{
    lua_State *L = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(L, "Succes(99)"), 0);
    std::string chunk;
    lua_dump(L, Writer, &chunk);
    lua_close(L);
    // This byte opens every precompiled Lua chunk. Checking it makes sure the refusal below is
    // tested on a real one.
    ASSERT_EQ(chunk[0], '\x1b');

    SuccesRate = 11;
    Script(chunk);
    EXPECT_EQ(SuccesRate, 11);
    EXPECT_EQ(out, "LUA Error: precompiled scripts are not accepted\n");
    EXPECT_EQ(Said(), out);

    // 11 + 262144 bytes, just over the limit. The dashes form a Lua comment, so the script is
    // valid and only its size can get it refused.
    std::string big = "Succes(99)\n" + std::string(256 * 1024, '-');
    Script(big);
    EXPECT_EQ(SuccesRate, 11);
    EXPECT_EQ(out, "LUA Error: script is larger than 262144 bytes\n");
    EXPECT_EQ(Said(), out);

    // A message longer than the kept text is printed whole and kept cut.
    Script("Succes(" + std::string(400, '7') + "x)");
    // 11 is the length of "LUA Error: ". The kept text fills its array up to the terminator and
    // must equal the printed message from that offset on.
    EXPECT_GT(out.size(), sizeof(LevelError.Text) + 11);
    EXPECT_EQ(strlen(LevelError.Text), sizeof(LevelError.Text) - 1);
    EXPECT_EQ(out.compare(11, sizeof(LevelError.Text) - 1, LevelError.Text), 0) << out;
}

TEST_F(Levels, AnImageThatDoesNotDecodeGivesAnEmptySurface)
{
    std::vector<ZipMember> m = LevelMembers({ TestLevel() });
    m[1].data = "BM but not a picture";
    Pack("bad.zip", m);
    // Keeps whatever the decoder writes to stderr out of the test log. gtest allows one capture at
    // a time, so it is ended below although its text is not used.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Load("bad.zip", 1));
    EXPECT_EQ(out, "Failed to load from RWops\n");
    // Only the broken picture comes out empty; the backdrop keeps its full width and the load
    // still counts as a success.
    EXPECT_EQ(field->GetWidth(), 0);
    EXPECT_EQ(backdrop->GetWidth(), 320);
    Unload();
    testing::internal::GetCapturedStderr();
}
