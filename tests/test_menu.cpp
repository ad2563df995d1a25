#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <filesystem>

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
    std::vector<std::string> want = { "A", "B", "D" };
    want.resize(15);
    want.push_back("QUIT");
    EXPECT_EQ(slots, want);
    EXPECT_STREQ(LoadPack, "A.Pack.ZIP");
    EXPECT_STREQ(LoadPackDir, "packs");
    EXPECT_EQ(PackCount, 0);   // released on exit
    EXPECT_TRUE(DotList.empty());
    EXPECT_TRUE(ForceList.empty());
}

// The folder lists its files in an order of its own (hash order on the
// usual file systems, creation order on some); the menu lists them by name
// without regard to case, and the first fifteen of that order.
TEST_F(Menu, ListsPacksInNameOrderWhateverTheFolderOrder)
{
    std::vector<std::string> files = { "zeta.zip", "Alpha.zip", "beta.ZIP", "GAMMA.zip", "gamma.zip" };
    for (int i = 19; i >= 0; i--)
        files.push_back("p" + std::to_string(100 + i) + ".zip");
    for (const std::string &f : files)
        WriteFile("packs/" + f, "x");
    std::vector<std::string> folder;
    DIR *d = opendir("packs");
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            folder.push_back(e->d_name);
    closedir(d);
    std::vector<std::string> sorted = folder;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_NE(folder, sorted) << "this folder lists its files in order: the test shows nothing";

    static std::vector<std::string> shown, listed;
    FrameCheck() = [](int f) {
        if (f != 1)
            return;
        shown = Slots();
        listed.clear();
        for (int i = 0; i < PackCount; i++)
            listed.push_back(PackFiles[i]);
    };
    ScriptQuit(1);
    Run();
    std::vector<std::string> want = { "Alpha.zip", "beta.ZIP", "GAMMA.zip", "gamma.zip" };
    for (int i = 0; i < 11; i++)
        want.push_back("p" + std::to_string(100 + i) + ".zip");
    EXPECT_EQ(listed, want);
    EXPECT_EQ(shown[0], "ALPHA");
    EXPECT_EQ(shown[2], "GAMMA");
    EXPECT_EQ(shown[14], "P110");
}

// The player's own folder is listed with the installed one, in one order and
// within the same fifteen slots; a name in both is the player's pack, and
// choosing it plays the player's file.
TEST_F(Menu, ThePlayersOwnPacksJoinTheInstalledOnes)
{
    std::string mine = tmp.Dir + "/xdg-data/particlepilgrim/packs";
    std::filesystem::create_directories(mine);
    auto named = [](const char *name) {
        TestLevel l;
        l.script = std::string("Start(10, 10, 0, 0, 3) Force(100, 100, 10) LevelName('") + name + "')";
        return std::vector<TestLevel>{ l };
    };
    Pack("lessons.zip", named("INSTALLED"));
    Pack("voyages.zip", named("VOYAGE"));
    MakeZip(mine + "/lessons.zip", LevelMembers(named("MINE")));
    MakeZip(mine + "/extra.zip", LevelMembers(named("EXTRA")));
    for (int i = 0; i < 14; i++)
        WriteFile("packs/w" + std::to_string(10 + i) + ".zip", "x");

    static std::vector<std::string> slots;
    FrameCheck() = [](int f) {
        if (f == 1)
            slots = Slots();
    };
    ScriptPress(1, BTN_DOWN);    // LESSONS, the second row
    ScriptPress(2, BTN_START);
    Run();
    std::vector<std::string> want = { "EXTRA", "LESSONS", "VOYAGES" };
    for (int i = 0; i < 12; i++)
        want.push_back("W" + std::to_string(10 + i));
    want.push_back("QUIT");
    EXPECT_EQ(slots, want);
    EXPECT_STREQ(LoadPack, "lessons.zip");
    EXPECT_EQ(std::string(LoadPackDir), mine);

    FrameCheck() = nullptr;
    ScriptReset();
    ScriptQuit(3);
    testing::internal::CaptureStdout();
    MainLoop();
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(LevelName, "MINE");
}

// START and the four face buttons choose the highlighted pack; the other
// buttons leave the menu running.
TEST_F(Menu, StartAndEveryFaceButtonChooseTheHighlightedPack)
{
    WriteFile("packs/one.zip", "x");
    WriteFile("packs/two.zip", "x");
    for (int button : { BTN_START, BTN_A, BTN_B, BTN_X, BTN_Y }) {
        SCOPED_TRACE(button);
        ScriptReset();
        ScriptPress(1, BTN_DOWN);
        for (int other : { BTN_SELECT, BTN_L, BTN_R, BTN_VOLUP, BTN_VOLDOWN, BTN_CLICK, ALL_BUTTONS })
            ScriptPress(2, other);
        ScriptPress(3, button);
        ScriptQuit(4);   // reached only when the press chose nothing
        LoadPack[0] = 0;
        MainQuit = 0;
        Run();
        EXPECT_STREQ(LoadPack, "two.zip");
        EXPECT_EQ(MainQuit, 0);
        EXPECT_EQ(ScriptFrame(), 3);
    }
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
    // that do nothing in the menu (L and R pick a pack's level, and these
    // packs have none).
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

// Return chooses and Escape goes to QUIT (or first closes the help); the
// title's row carries "F1 HELP" at its right end, over no slot's row.
TEST_F(Menu, TheDesktopsKeysAndTheHelpHint)
{
    GameFont font;
    WriteFile("packs/one.zip", "x");
    WriteFile("packs/two.zip", "x");
    static std::vector<int> cursor, help;
    static int hint, besideHint, belowHint, box;
    cursor.clear();
    help.clear();
    Surface screen;
    screen.Fill(0);
    FrameCheck() = [](int f) {
        cursor.push_back(Cursor);
        help.push_back(HelpShown);
        if (f == 2) {
            hint = CountPixels(264, 0, 56, 8, 0xFFFF);
            besideHint = CountPixels(220, 0, 44, 8, 0xFFFF);
            belowHint = CountPixels(264, 8, 56, 232, 0xFFFF);
        }
        if (f == 4)
            box = CountPixels(0, 0, 320, 240, HELP_BOX);
    };
    ScriptPress(2, BTN_DOWN);
    ScriptPress(3, BTN_HELP);
    ScriptPress(4, BTN_BACK);   // closes the help
    ScriptPress(5, BTN_BACK);   // to QUIT
    ScriptPress(6, BTN_DOWN);   // round to the first
    ScriptPress(7, BTN_GO);
    Run();
    EXPECT_EQ(cursor, (std::vector<int>{ 0, 0, 1, 1, 1, 15, 0 }));
    EXPECT_EQ(help, (std::vector<int>{ 0, 0, 0, 1, 0, 0, 0 }));
    EXPECT_STREQ(LoadPack, "one.zip");
    EXPECT_GT(hint, 15);
    EXPECT_EQ(besideHint, 0);
    EXPECT_EQ(belowHint, 0);
    EXPECT_GT(box, 10000);
}

// The pointer over a row's text moves the cursor there and a click chooses
// the row; beside the text, or while the help stands, a click chooses
// nothing.
TEST_F(Menu, TheMouseChoosesARow)
{
    WriteFile("packs/one.zip", "x");
    WriteFile("packs/two.zip", "x");
    static std::vector<int> cursor, help;
    cursor.clear();
    help.clear();
    FrameCheck() = [](int f) {
        cursor.push_back(Cursor);
        help.push_back(HelpShown);
    };
    ScriptMouse(2, SDL_MOUSEMOTION, 160, 206);                           // QUIT's row
    ScriptMouse(3, SDL_MOUSEMOTION, 150, 37);                            // TWO, row 1
    ScriptMouse(4, SDL_MOUSEBUTTONDOWN, 40, 37, SDL_BUTTON_LEFT);        // beside its text
    ScriptMouse(5, SDL_MOUSEBUTTONDOWN, 160, 120, SDL_BUTTON_LEFT);      // an empty row
    ScriptPress(6, BTN_HELP);
    ScriptMouse(7, SDL_MOUSEBUTTONDOWN, 160, 26, SDL_BUTTON_LEFT);       // closes the help only
    ScriptMouse(8, SDL_MOUSEBUTTONDOWN, 160, 26, SDL_BUTTON_WHEELUP);    // not a click
    ScriptMouse(9, SDL_MOUSEBUTTONDOWN, 172, 45, SDL_BUTTON_LEFT);       // TWO, at its row's foot
    Run();
    EXPECT_EQ(cursor, (std::vector<int>{ 0, 0, 15, 1, 1, 1, 1, 1, 0 }));
    EXPECT_EQ(help, (std::vector<int>{ 0, 0, 0, 0, 0, 0, 1, 0, 0 }));
    EXPECT_STREQ(LoadPack, "two.zip");
}
