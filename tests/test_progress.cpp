// The player's progress: won levels kept in the state file across runs, the
// menu continuing where the player left off, and a file that is damaged,
// foreign or cannot be written costing nothing but itself.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "LoopFixture.h"

class Progress : public LoopTest {
protected:
    std::string Folder() { return tmp.Dir + "/xdg-state/particlepilgrim"; }
    std::string File() { return Folder() + "/progress.txt"; }

    // A new run's start of the progress; what it printed.
    std::string Start()
    {
        ResetProgress();
        testing::internal::CaptureStdout();
        InitProgress();
        return testing::internal::GetCapturedStdout();
    }
    // Levels that win untouched, each named by its number.
    static std::vector<TestLevel> Winnable(int n, const std::string &extra = "")
    {
        static const char *names[] = { "ONE", "TWO", "THREE", "FOUR", "FIVE" };
        std::vector<TestLevel> levels;
        for (int i = 0; i < n; i++) {
            TestLevel l;
            l.field = [](int x, int y) { return (uint32_t)(x == 10 && y == 10 ? FREE_RGB : GOAL_RGB); };
            l.script = "Start(10, 10, 0, 0, 2) Succes(90) Force(200, 200, 10) LevelName('" +
                       std::string(names[i]) + "')" + (i == 1 ? extra : "");
            levels.push_back(l);
        }
        return levels;
    }
    TPackLevels Levels(const char *file)
    {
        TPackLevels l;
        ReadPackLevels(("packs/" + std::string(file)).c_str(), &l);
        return l;
    }
    void Win(const char *file, std::initializer_list<int> levels)
    {
        TPackLevels l = Levels(file);
        testing::internal::CaptureStdout();
        for (int level : levels)
            RecordWin(file, &l, level);
        said = testing::internal::GetCapturedStdout();
    }
    // The menu until frame quit, with PackStart and the cursor's row of each
    // frame; the lines it printed in out.
    struct MenuFrame {
        int start;
        std::string row;
    };
    static std::vector<MenuFrame> &Frames()
    {
        static std::vector<MenuFrame> f;
        return f;
    }
    void RunMenu()
    {
        Frames().clear();
        FrameCheck() = [](int) {
            if (Cursor < PackCount)
                Frames().push_back({ PackStart[Cursor], MenuRow(Cursor) });
        };
        testing::internal::CaptureStdout();
        MenuLoop();
        out = testing::internal::GetCapturedStdout();
        FrameCheck() = nullptr;
    }
    static std::string MenuRow(int slot)
    {
        char row[128];
        MenuRowText(slot, row, sizeof(row));
        return row;
    }
    // Plays from ChosenLevel until victory, then leaves with START.
    void PlayToVictory(const char *file)
    {
        ScriptReset();
        ScriptOnFrame(CallFrameCheck);
        FrameCheck() = [](int f) {
            if (VictoryTime == 1)
                ScriptPress(f + 20, BTN_START);
        };
        Play(file);
        FrameCheck() = nullptr;
    }
    std::vector<std::string> FolderFiles()
    {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(Folder()))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::string said;
};

TEST_F(Progress, AWinIsKeptAndTheNextRunContinuesAfterIt)
{
    Pack("p.zip", Winnable(3));
    EXPECT_EQ(Start(), "");   // no file yet: nothing to say

    // Left before its victory, a level is not won.
    ScriptPress(50, BTN_START);
    Play("p.zip");
    EXPECT_FALSE(std::filesystem::exists(File()));

    PlayToVictory("p.zip");
    TPackLevels levels = Levels("p.zip");
    char won[64];
    snprintf(won, sizeof(won), "won 1 %08x\n", levels.Prints[0]);
    EXPECT_EQ(ReadFile(File()), std::string("particlepilgrim progress 1\npack p.zip\n") + won);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{ "progress.txt" });   // no temporary left

    // A new run: the menu offers level 2 and plays it.
    EXPECT_EQ(Start(), "");
    ScriptReset();
    ScriptOnFrame(CallFrameCheck);
    ScriptPress(2, BTN_START);
    RunMenu();
    ASSERT_FALSE(Frames().empty());
    EXPECT_EQ(Frames()[0].start, 2);
    EXPECT_EQ(Frames()[0].row, "P   1/3   < LEVEL 2  ");
    EXPECT_EQ(ChosenLevel, 2);
    ScriptReset();
    ScriptQuit(2);
    Play("p.zip");
    EXPECT_STREQ(LevelName, "TWO");
    EXPECT_EQ(ChosenLevel, 1);   // taken: the next MainLoop starts at 1 unless chosen again
}

// Left and right on the stick, and the shoulders, walk the levels reached:
// level 1, the won ones and the one after each won one. Each pack keeps its
// own choice, and with all levels won a choice starts at level 1.
TEST_F(Progress, LeftAndRightPickTheStartAmongTheLevelsReached)
{
    Pack("a.zip", Winnable(5));
    Pack("b.zip", Winnable(2));
    Start();
    Win("a.zip", { 1, 2, 4 });
    Win("b.zip", { 1, 2 });
    EXPECT_EQ(said, "");
    ScriptReset();
    ScriptOnFrame(CallFrameCheck);
    const int presses[] = { BTN_RIGHT, BTN_RIGHT, BTN_RIGHT, BTN_LEFT, BTN_L, BTN_L, BTN_LEFT, BTN_R,
                            BTN_DOWN, BTN_RIGHT, BTN_UP, BTN_START };
    for (int i = 0; i < 12; i++)
        ScriptPress(i + 1, presses[i]);
    RunMenu();
    std::vector<int> starts;
    for (const MenuFrame &f : Frames())
        starts.push_back(f.start);
    // a: 3 first (not won), then 4, 5, 5; back 4, 3, 2, 1, 1; on to 2.
    // b: all won, from 1 to 2. Back on a: still at 2.
    EXPECT_EQ(starts, (std::vector<int>{ 3, 4, 5, 5, 4, 3, 2, 1, 2, 1, 2, 2 }));
    EXPECT_EQ(Frames()[0].row, "A   3/5   < LEVEL 3 >");
    EXPECT_EQ(Frames()[3].row, "A   3/5   < LEVEL 5  ");
    EXPECT_EQ(Frames()[7].row, "A   3/5     LEVEL 1 >");
    EXPECT_EQ(Frames()[9].row, "B   2/2     LEVEL 1 >");
    EXPECT_EQ(Frames()[10].row, "B   2/2   < LEVEL 2  ");
    EXPECT_STREQ(LoadPack, "a.zip");
    EXPECT_EQ(ChosenLevel, 2);
}

// The decision for a changed pack: a level counts as won while its three
// members are the ones it was won with; the others keep their state. A pack
// is known by its file name, so a renamed copy starts afresh.
TEST_F(Progress, AChangedPackKeepsTheLevelsWhoseMembersDidNotChange)
{
    Pack("p.zip", Winnable(4));
    Start();
    Win("p.zip", { 1, 2, 3 });
    Pack("p.zip", Winnable(4, " Wrap(0)"));   // level 2's script changed
    Pack("q.zip", Winnable(4));                // the same pack by another name
    TPackLevels p = Levels("p.zip"), q = Levels("q.zip");
    EXPECT_EQ(LevelsWon("p.zip", &p), 2);
    EXPECT_TRUE(LevelWon("p.zip", &p, 3));
    EXPECT_FALSE(LevelWon("p.zip", &p, 2));
    EXPECT_EQ(FirstLevelToPlay("p.zip", &p), 2);
    EXPECT_EQ(NextReachedLevel("p.zip", &p, 2, 1), 3);
    EXPECT_EQ(NextReachedLevel("p.zip", &p, 3, 1), 4);
    EXPECT_EQ(LevelsWon("q.zip", &q), 0);
    EXPECT_EQ(FirstLevelToPlay("q.zip", &q), 1);
    EXPECT_EQ(NextReachedLevel("q.zip", &q, 1, 1), 1);

    // Levels the pack no longer has are not counted; one more level is one
    // more to win.
    Pack("p.zip", Winnable(1));
    p = Levels("p.zip");
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(LevelsWon("p.zip", &p), 1);
    EXPECT_EQ(FirstLevelToPlay("p.zip", &p), 1);
}

TEST_F(Progress, TheLevelsOfAPackAreTheLoadersLevels)
{
    std::vector<ZipMember> m = LevelMembers(Winnable(3));
    for (ZipMember &z : m)
        if (z.name == "level2b.bmp")
            z.name = "LEVEL2B.BMP";   // found as the loader finds it
    m.push_back({ "level5b.bmp", m[0].data });   // after the gap: never played
    m.push_back({ "pack/level4b.bmp", m[0].data });   // inside a folder: not a member the loader sees
    m.push_back({ "level04b.bmp", m[0].data });
    Pack("p.zip", m);
    EXPECT_EQ(Levels("p.zip").Count(), 3);

    WriteFile("packs/junk.zip", "not an archive");
    EXPECT_EQ(Levels("junk.zip").Count(), 0);
    mkdir("packs/folder.zip", 0755);
    EXPECT_EQ(Levels("folder.zip").Count(), 0);
    mkfifo("packs/fifo.zip", 0644);   // would block an open
    EXPECT_EQ(Levels("fifo.zip").Count(), 0);
}

// Whatever lies in the file's place, the game says so in one line, plays on
// with nothing won, and writes a good file at the next win.
TEST_F(Progress, ADamagedOrForeignFileIsIgnoredWithOneLineAndWrittenAfresh)
{
    Pack("p.zip", Winnable(2));
    TPackLevels levels = Levels("p.zip");
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        { "another program's", "{\"progress\": [1, 2]}\n" },
        { "empty", "" },
        { "binary", std::string("\0\x01\xff\xfe particlepilgrim", 20) },
        { "a newer version", "particlepilgrim progress 2\npack p.zip\nwon 1 00000000\n" },
        { "won before any pack", "particlepilgrim progress 1\nwon 1 00000000\n" },
        { "a bad fingerprint", "particlepilgrim progress 1\npack p.zip\nwon 1 xyz\n" },
        { "a level of 0", "particlepilgrim progress 1\npack p.zip\nwon 0 00000000\n" },
        { "a huge level", "particlepilgrim progress 1\npack p.zip\nwon 99999999999 00000000\n" },
        { "cut off", "particlepilgrim progress 1\npack p.zip\nwon 1 0000" },
        { "a stray line", "particlepilgrim progress 1\npack p.zip\n\nwon 1 00000000\n" },
        { "far too large", "particlepilgrim progress 1\n" + std::string(3 << 20, '#') },
    };
    for (const auto &c : cases) {
        std::filesystem::create_directories(Folder());
        ASSERT_TRUE(WriteFile(File(), c.text));
        std::string line = Start();
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << c.what << ": " << line;
        EXPECT_EQ(line.rfind("Progress file " + File() + " ignored (", 0), 0u) << c.what << ": " << line;
        EXPECT_EQ(LevelsWon("p.zip", &levels), 0) << c.what;
        Win("p.zip", { 2 });
        EXPECT_EQ(said, "") << c.what;
        char won[64];
        snprintf(won, sizeof(won), "won 2 %08x\n", levels.Prints[1]);
        EXPECT_EQ(ReadFile(File()), std::string("particlepilgrim progress 1\npack p.zip\n") + won) << c.what;
        EXPECT_EQ(Start(), "") << c.what;
        EXPECT_TRUE(LevelWon("p.zip", &levels, 2)) << c.what;
    }
}

// A state file that cannot be replaced, or a state folder that cannot be
// made: each save says why in one line, the win still counts for the run,
// and nothing is left behind.
TEST_F(Progress, AStateFileThatCannotBeWrittenCostsOnlyTheSave)
{
    Pack("p.zip", Winnable(3));
    TPackLevels levels = Levels("p.zip");

    std::filesystem::create_directories(File());   // a folder where the file belongs
    std::string line = Start();
    EXPECT_EQ(line, "Progress file " + File() + " ignored (it cannot be read): a new one is written at the next win\n");
    Win("p.zip", { 1 });
    EXPECT_EQ(said, "Progress not saved to " + File() + ": Is a directory\n");
    EXPECT_TRUE(LevelWon("p.zip", &levels, 1));
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{ "progress.txt" });

    WriteFile(tmp.Dir + "/plain", "a file, not a folder");
    setenv("XDG_STATE_HOME", (tmp.Dir + "/plain").c_str(), 1);
    EXPECT_EQ(Start(), "");
    Win("p.zip", { 1, 2 });
    std::string path = tmp.Dir + "/plain/particlepilgrim/progress.txt";
    EXPECT_EQ(said, "Progress not saved to " + path + ": Not a directory\nProgress not saved to " + path +
                        ": Not a directory\n");
    EXPECT_EQ(LevelsWon("p.zip", &levels), 2);

    // The loop plays on after a save that failed.
    ChosenLevel = 3;
    PlayToVictory("p.zip");
    EXPECT_NE(out.find("Progress not saved to " + path), std::string::npos) << out;
    EXPECT_EQ(LevelsWon("p.zip", &levels), 3);
}
