// Level packs for tests: a temporary working folder with a packs/ folder,
// and levels made of a backdrop, a field map and a script.
#ifndef PACKFIXTURE_H
#define PACKFIXTURE_H

#include <sys/stat.h>
#include <unistd.h>

#include "GP2xUpperMemory.h"
#include "Main.h"
#include "ZipFixture.h"

// Field map colours as 24-bit pictures hold them.
#define FREE_RGB 0xFF00FF
#define GOAL_RGB 0x000000
#define WALL_RGB 0x00FF00

struct TestLevel {
    int w = 320, h = 240;
    std::function<uint32_t(int, int)> field = [](int, int) { return (uint32_t)FREE_RGB; };
    std::string script;
};

// Level i + 1 of the pack is levels[i]; members as the game names them.
inline std::vector<ZipMember> LevelMembers(const std::vector<TestLevel> &levels)
{
    std::vector<ZipMember> m;
    for (size_t i = 0; i < levels.size(); i++) {
        const TestLevel &l = levels[i];
        std::string n = std::to_string(i + 1);
        m.push_back({ "level" + n + "b.bmp", BmpBytes(Picture(l.w, l.h, [](int x, int y) { return (uint32_t)(x * 7 + y * 3) << 8; })) });
        m.push_back({ "level" + n + "f.bmp", BmpBytes(Picture(l.w, l.h, l.field)) });
        m.push_back({ "level" + n + ".lua", l.script });
    }
    return m;
}

// Runs each test in a fresh working folder holding packs/, with the world
// and the block table as start-up leaves them, nothing kept of progress and
// the player's own folders ("xdg-data" and "xdg-state" in the working
// folder) empty.
class PackTest : public ::testing::Test {
protected:
    TempFolder tmp;
    char oldDir[4096];

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(oldDir, sizeof(oldDir)) != NULL);
        ASSERT_EQ(chdir(tmp.Dir.c_str()), 0);
        mkdir("packs", 0755);
        setenv("XDG_DATA_HOME", (tmp.Dir + "/xdg-data").c_str(), 1);
        setenv("XDG_STATE_HOME", (tmp.Dir + "/xdg-state").c_str(), 1);
        ResetProgress();
        snprintf(LoadPackDir, sizeof(LoadPackDir), "%s", PACKS_FOLDER);
        ChosenLevel = 1;
        InitUpperMem();
        CleanupMap();
        RestartCount = FinishCount = 0;
        Wrap = 0;
        // A script that names no level keeps the name before it.
        LevelName[0] = 0;
        LevelNum = 1;
    }
    void TearDown() override
    {
        ResetProgress();
        CleanupMap();
        InitUpperMem();
        ASSERT_EQ(chdir(oldDir), 0);
    }
    void Pack(const std::string &file, const std::vector<ZipMember> &members)
    {
        MakeZip("packs/" + file, members);
    }
    void Pack(const std::string &file, const std::vector<TestLevel> &levels)
    {
        Pack(file, LevelMembers(levels));
    }
};

#endif
