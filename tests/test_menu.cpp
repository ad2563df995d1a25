#include <gtest/gtest.h>

#include <algorithm>

#include "LoopFixture.h"

class Menu : public LoopTest {
protected:
    void Run()
    {
        testing::internal::CaptureStdout();
        MenuLoop();
        out = testing::internal::GetCapturedStdout();
    }
    static std::vector<std::string> Slots()
    {
        std::vector<std::string> s;
        for (int i = 0; i < MENU_SLOTS; i++)
            s.push_back(PackNames[i] ? PackNames[i] : "");
        return s;
    }
};

TEST_F(Menu, ScansThePacksFolder)
{
    for (const char *f : { "b.zip", ".hidden.zip", "notes.txt", "A.Pack.ZIP", "c.zIp", "d.Zip.bak" })
        WriteFile(std::string("packs/") + f, "x");
    static std::vector<std::string> slots;
    FrameCheck() = [](int f) {
        if (f == 1)
            slots = Slots();
    };
    ScriptPress(1, BTN_START);   // choose the first
    Run();
    EXPECT_EQ(out.rfind("Running menu loop...\n", 0), 0u);
    // Listed in folder order; which order that is, the folder decides.
    std::vector<std::string> names(slots.begin(), slots.begin() + 3);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{ "A", "B", "D" }));
    for (int i = 3; i < 15; i++)
        EXPECT_EQ(slots[i], "") << i;
    EXPECT_EQ(slots[15], "QUIT");
    std::string first = slots[0] == "A" ? "A.Pack.ZIP" : slots[0] == "B" ? "b.zip" : "d.Zip.bak";
    EXPECT_STREQ(LoadPack, first.c_str());
    EXPECT_EQ(PackCount, 0);   // released on exit
    EXPECT_TRUE(DotList.empty());
    EXPECT_TRUE(ForceList.empty());
}

TEST_F(Menu, AtMostFifteenPacks)
{
    for (int i = 0; i < 40; i++)
        WriteFile("packs/p" + std::to_string(i) + ".zip", "x");
    static int count;
    FrameCheck() = [](int f) {
        if (f == 1)
            count = PackCount;
    };
    ScriptQuit(1);
    Run();
    EXPECT_EQ(count, 15);
    EXPECT_EQ(MainQuit, 1);
}

TEST_F(Menu, TheCursorSkipsEmptySlots)
{
    WriteFile("packs/one.zip", "x");
    WriteFile("packs/two.zip", "x");
    static std::vector<int> cursor;
    cursor.clear();
    FrameCheck() = [](int f) { cursor.push_back(Cursor); };
    const int presses[] = { BTN_DOWN, BTN_DOWN, BTN_DOWN, BTN_UP, BTN_UP, BTN_UPLEFT, BTN_DOWNLEFT,
                            BTN_DOWNRIGHT, BTN_UPRIGHT, BTN_L, BTN_R, BTN_SELECT };
    for (int i = 0; i < 12; i++)
        ScriptPress(i + 1, presses[i]);
    ScriptQuit(13);
    Run();
    // down, down, down (QUIT to the first), up (to QUIT), up, then buttons
    // that do nothing in the menu.
    EXPECT_EQ(cursor, (std::vector<int>{ 0, 1, 15, 0, 15, 1, 1, 1, 1, 1, 1, 1, 1 }));
}

TEST_F(Menu, WithNoPacksOnlyQuitCanBeChosen)
{
    static std::vector<int> cursor;
    cursor.clear();
    FrameCheck() = [](int f) { cursor.push_back(Cursor); };
    snprintf(LoadPack, sizeof(LoadPack), "old.zip");
    ScriptPress(1, BTN_A);       // on the empty slot: nothing happens
    ScriptPress(2, BTN_DOWN);    // to QUIT
    ScriptPress(3, BTN_START);   // choose QUIT
    Run();
    EXPECT_EQ(cursor, (std::vector<int>{ 0, 0, 15 }));
    EXPECT_STREQ(LoadPack, "");
    EXPECT_EQ(MainQuit, 0);

    ScriptReset();
    ScriptOnFrame(CallFrameCheck);
    cursor.clear();
    ScriptPress(1, BTN_UP);   // up from the empty slot: QUIT as well
    ScriptPress(2, BTN_Y);
    Run();
    EXPECT_EQ(cursor, (std::vector<int>{ 0, 15 }));
}

TEST_F(Menu, TheDemoLaunches250DotsAndItsForceFollowsTheCursor)
{
    WriteFile("packs/one.zip", "x");
    static int dots300, left, forceY;
    FrameCheck() = [](int f) {
        if (f == 250)
            left = DemoLeft;
        if (f == 300)
            dots300 = (int)DotList.size();
        if (f == 302)
            forceY = ForceList[0]->Loc.Y;
    };
    ScriptPress(301, BTN_UP);   // QUIT, row 15
    ScriptQuit(302);
    Run();
    EXPECT_EQ(dots300, 250);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(forceY, 0x30000 + 15 * 0x18000);
    EXPECT_EQ(StartDir, 341);
    EXPECT_EQ(StartDirRnd, 113);
    EXPECT_EQ(StartSpeed, 9);
}

TEST_F(Menu, WrappingDemoDotsKeepCircling)
{
    Wrap = 1;
    static int at400, at600;
    FrameCheck() = [](int f) {
        if (f == 400)
            at400 = RestartCount;
        if (f == 600)
            at600 = RestartCount;
    };
    ScriptQuit(600);
    Run();
    EXPECT_EQ(at400, 250);
    EXPECT_EQ(at600, 250);

    Wrap = 0;
    ScriptReset();
    ScriptOnFrame(CallFrameCheck);
    RestartCount = 0;
    ScriptQuit(600);
    Run();
    EXPECT_GT(at600, 250);   // without wrapping, lost dots come back from the corner
}
