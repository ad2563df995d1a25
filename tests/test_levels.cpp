// The shipped level packs: each built pack passes the check, every level is
// won with the force setting stored in its source, and none but the first
// two of the first pack is won with the forces where its script puts them.
// The proofs run the real pp-sim, many at a time.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "kit/Process.h"

namespace {

std::string ToolPath(const char *name)
{
    return std::string(PP_GAME_DIR) + "/../tools/" + name;
}

struct SourceForce {
    int x, y, power;
};

struct SourceSolution {
    int index, x, y, power;
};

// What the tests need of a level source: its size, wrap, forces and the
// stored winning setting.
struct SourceLevel {
    std::string file;
    int number = 0;
    int w = 320, h = 240, wrap = 0;
    std::vector<SourceForce> forces;
    std::vector<SourceSolution> solution;
};

struct SourcePack {
    std::string name, zip;
    std::vector<SourceLevel> levels;
};

SourceLevel ReadSource(const std::string &path)
{
    SourceLevel l;
    l.file = path;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "size") {
            in >> l.w >> l.h;
        } else if (key == "wrap") {
            in >> l.wrap;
        } else if (key == "force") {
            SourceForce s;
            in >> s.x >> s.y >> s.power;
            l.forces.push_back(s);
        } else if (key == "solution") {
            SourceSolution s;
            in >> s.index >> s.x >> s.y >> s.power;
            l.solution.push_back(s);
        }
    }
    return l;
}

// Every folder of levels/ holding level sources is a pack, its levels in
// the order of their file names.
std::vector<SourcePack> ShippedPacks()
{
    std::vector<SourcePack> packs;
    std::string root = std::string(PP_SOURCE_DIR) + "/levels";
    DIR *d = opendir(root.c_str());
    if (!d)
        return packs;
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        SourcePack p;
        p.name = e->d_name;
        p.zip = std::string(PP_GAME_DIR) + "/packs/" + p.name + ".zip";
        std::vector<std::string> files;
        if (DIR *ld = opendir((root + "/" + p.name).c_str())) {
            while (struct dirent *f = readdir(ld)) {
                std::string n = f->d_name;
                if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lvl") == 0)
                    files.push_back(n);
            }
            closedir(ld);
        }
        if (files.empty())
            continue;
        std::sort(files.begin(), files.end());
        for (size_t i = 0; i < files.size(); i++) {
            p.levels.push_back(ReadSource(root + "/" + p.name + "/" + files[i]));
            p.levels.back().number = (int)i + 1;
        }
        packs.push_back(p);
    }
    closedir(d);
    std::sort(packs.begin(), packs.end(), [](const SourcePack &a, const SourcePack &b) { return a.name < b.name; });
    return packs;
}

// The frame of "result won frames F", or 0 when the run was not won.
int WonAt(const std::string &out)
{
    size_t at = out.rfind("result ");
    int frames;
    if (at == std::string::npos || sscanf(out.c_str() + at, "result won frames %d", &frames) != 1)
        return 0;
    return frames;
}

std::string Describe(const SourcePack &p, const SourceLevel &l)
{
    return p.name + " level " + std::to_string(l.number) + " (" + l.file + ")";
}

class ShippedLevels : public ::testing::Test {
protected:
    std::vector<SourcePack> packs = ShippedPacks();
    void SetUp() override
    {
        ASSERT_EQ(access(ToolPath("pp-sim").c_str(), X_OK), 0) << "build the tools first";
        for (const SourcePack &p : packs)
            ASSERT_EQ(access(p.zip.c_str(), R_OK), 0) << "build the level packs first: " << p.zip;
    }
};

TEST_F(ShippedLevels, TwoPacksOfTwentyLevelsWithWrapAndScrolling)
{
    size_t levels = 0;
    int wrapping = 0, scrolling = 0;
    for (const SourcePack &p : packs)
        for (const SourceLevel &l : p.levels) {
            levels++;
            wrapping += l.wrap != 0;
            scrolling += l.w > 320 || l.h > 240;
        }
    EXPECT_GE(packs.size(), 2u);
    EXPECT_GE(levels, 20u);
    EXPECT_GE(wrapping, 3);
    EXPECT_GE(scrolling, 3);
}

TEST_F(ShippedLevels, EveryPackPassesTheCheck)
{
    std::vector<Command> cmds;
    for (const SourcePack &p : packs)
        cmds.push_back({ { ToolPath("pp-pack"), "--check", p.zip } });
    std::vector<Process> r = RunCommands(cmds);
    for (size_t i = 0; i < packs.size(); i++) {
        EXPECT_EQ(r[i].ExitCode(), 0) << r[i].out;
        std::string clean = packs[i].zip + ": " + std::to_string(packs[i].levels.size()) + " levels, " +
                            std::to_string(packs[i].levels.size()) + " playable, 0 problems, 0 warnings\n";
        EXPECT_EQ(r[i].out, clean);
    }
}

// A player moves a force two pixels a step and sets powers within -75..75.
TEST_F(ShippedLevels, StoredSolutionsAreWithinThePlayersReach)
{
    for (const SourcePack &p : packs)
        for (const SourceLevel &l : p.levels) {
            EXPECT_FALSE(l.solution.empty()) << Describe(p, l) << " has no solution line";
            for (const SourceSolution &s : l.solution) {
                ASSERT_TRUE(s.index >= 0 && s.index < (int)l.forces.size()) << Describe(p, l);
                const SourceForce &f = l.forces[s.index];
                EXPECT_TRUE(s.power >= -75 && s.power <= 75) << Describe(p, l);
                EXPECT_EQ((s.x - f.x) % 2, 0) << Describe(p, l) << ": x cannot be reached";
                EXPECT_EQ((s.y - f.y) % 2, 0) << Describe(p, l) << ": y cannot be reached";
                EXPECT_TRUE(s.x >= 0 && s.x < l.w && s.y >= 0 && s.y < l.h) << Describe(p, l);
            }
        }
}

TEST_F(ShippedLevels, EveryLevelIsWonWithItsStoredSolution)
{
    std::vector<Command> cmds;
    std::vector<std::pair<const SourcePack *, const SourceLevel *>> of;
    for (const SourcePack &p : packs)
        for (const SourceLevel &l : p.levels)
            for (int seed = 1; seed <= 3; seed++) {
                std::vector<std::string> c = { ToolPath("pp-sim"), p.zip, std::to_string(l.number),
                                               "--frames", "10000", "--seed", std::to_string(seed) };
                for (const SourceSolution &s : l.solution) {
                    c.push_back("--force");
                    for (int v : { s.index, s.x, s.y, s.power })
                        c.push_back(std::to_string(v));
                }
                cmds.push_back({ c });
                of.push_back({ &p, &l });
            }
    std::vector<Process> r = RunCommands(cmds);
    printf("%-10s %-5s %s\n", "pack", "level", "frames to the win with seeds 1, 2, 3");
    for (size_t i = 0; i < r.size(); i += 3) {
        const SourcePack &p = *of[i].first;
        const SourceLevel &l = *of[i].second;
        printf("%-10s %-5d %8d %8d %8d\n", p.name.c_str(), l.number, WonAt(r[i].out), WonAt(r[i + 1].out),
               WonAt(r[i + 2].out));
        for (int s = 0; s < 3; s++) {
            EXPECT_EQ(r[i + s].ExitCode(), 0) << Describe(p, l);
            int at = WonAt(r[i + s].out);
            EXPECT_TRUE(at > 0 && at <= 10000) << Describe(p, l) << " is not won with seed " << s + 1;
        }
    }
}

TEST_F(ShippedLevels, OnlyTheFirstTwoAreWonWithTheForcesLeftAlone)
{
    std::vector<Command> cmds;
    std::vector<std::pair<const SourcePack *, const SourceLevel *>> of;
    for (size_t k = 0; k < packs.size(); k++)
        for (const SourceLevel &l : packs[k].levels) {
            if (k == 0 && l.number <= 2)
                continue;
            cmds.push_back({ { ToolPath("pp-sim"), packs[k].zip, std::to_string(l.number), "--seed", "1",
                               "--frames", "10000" } });
            of.push_back({ &packs[k], &l });
        }
    std::vector<Process> r = RunCommands(cmds);
    for (size_t i = 0; i < r.size(); i++) {
        EXPECT_EQ(r[i].ExitCode(), 0) << Describe(*of[i].first, *of[i].second);
        EXPECT_NE(r[i].out.find("result not-won frames 10000\n"), std::string::npos)
            << Describe(*of[i].first, *of[i].second) << " is won untouched";
    }
}

}  // namespace
