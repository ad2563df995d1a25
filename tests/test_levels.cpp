// The shipped level packs, held to what their sources say. Each built pack
// passes the check; every level is won with the setting stored in its
// source and, but for the first lessons, is not won untouched; each level
// needs the idea its source states; the edge-repulsor beam wins only in the
// lesson that teaches it; and the stored settings forgive a player's
// unsteady hand. The proofs run the real tools, many at a time; the
// searches are the solver's own, bounded so that the tests stay quick.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "Level.h"
#include "kit/Files.h"
#include "kit/Process.h"

namespace {

std::string ToolPath(const char *name)
{
    return std::string(PP_GAME_DIR) + "/../tools/" + name;
}

// The heavy proofs (the searches, the beam, the nudges) ask about the
// levels, not about the code: once, in the plain build, is enough.
#ifdef PP_LEVEL_PROOFS
#define REQUIRE_PROOFS()
#else
#define REQUIRE_PROOFS() GTEST_SKIP() << "the level proofs run in the plain build only"
#endif

// At most this many tools run at once: the machine is shared.
#define JOBS 8

struct ShippedLevel {
    Level source;   // as the generator reads it
    int number = 0;
};

struct ShippedPack {
    std::string name, zip;
    std::vector<ShippedLevel> levels;
};

// Every folder of levels/ holding level sources is a pack, its levels in
// the order of their file names, read by the generator's own reader.
std::vector<ShippedPack> ReadPacks()
{
    std::vector<ShippedPack> packs;
    std::string root = std::string(PP_SOURCE_DIR) + "/levels";
    DIR *d = opendir(root.c_str());
    if (!d)
        return packs;
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        ShippedPack p;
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
            ShippedLevel l;
            std::string err;
            if (!ReadLevel(root + "/" + p.name + "/" + files[i], l.source, err))
                ADD_FAILURE() << err;
            l.number = (int)i + 1;
            p.levels.push_back(l);
        }
        packs.push_back(p);
    }
    closedir(d);
    std::sort(packs.begin(), packs.end(), [](const ShippedPack &a, const ShippedPack &b) { return a.name < b.name; });
    return packs;
}

const std::vector<ShippedPack> &Packs()
{
    static const std::vector<ShippedPack> packs = ReadPacks();
    return packs;
}

bool Has(const std::vector<std::string> &ideas, const char *idea)
{
    return std::find(ideas.begin(), ideas.end(), idea) != ideas.end();
}

bool Needs(const Level &l, const char *idea)
{
    return Has(l.teaches, idea) || Has(l.needs, idea);
}

// The levels a player wins by leaving them alone.
bool WonUntouched(const Level &l)
{
    return Needs(l, "watch") || Needs(l, "pull");
}

std::string Describe(const ShippedPack &p, const ShippedLevel &l)
{
    return p.name + " level " + std::to_string(l.number) + " (" + l.source.file + ")";
}

std::vector<std::string> SettingArgs(const char *option, const std::vector<Solution> &solutions)
{
    std::vector<std::string> args;
    for (const Solution &s : solutions) {
        args.push_back(option);
        for (int v : { s.index, s.x, s.y, s.power })
            args.push_back(std::to_string(v));
    }
    return args;
}

Command Tool(const char *tool, const ShippedPack &p, const ShippedLevel &l, std::vector<std::string> args)
{
    Command c;
    c.argv = { ToolPath(tool), p.zip, std::to_string(l.number) };
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    return c;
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

// "WHAT N: W won (P %)": W and N, or -1s.
std::pair<int, int> Share(const std::string &out, const char *what)
{
    size_t at = out.find(std::string(what) + " ");
    int n = -1, won = -1;
    if (at != std::string::npos)
        sscanf(out.c_str() + at + strlen(what), " %d: %d won", &n, &won);
    return { won, n };
}

class ShippedLevels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(access(ToolPath("pp-sim").c_str(), X_OK), 0) << "build the tools first";
        ASSERT_FALSE(Packs().empty());
        for (const ShippedPack &p : Packs())
            ASSERT_EQ(access(p.zip.c_str(), R_OK), 0) << "build the level packs first: " << p.zip;
    }
    // Runs one command for every level that wants one and hands each level
    // its tool's output.
    void ForEachLevel(const std::function<bool(const ShippedPack &, const ShippedLevel &, Command &)> &make,
                      const std::function<void(const ShippedPack &, const ShippedLevel &, const Process &)> &judge)
    {
        std::vector<Command> cmds;
        std::vector<std::pair<const ShippedPack *, const ShippedLevel *>> of;
        for (const ShippedPack &p : Packs())
            for (const ShippedLevel &l : p.levels) {
                Command c;
                if (make(p, l, c)) {
                    cmds.push_back(c);
                    of.push_back({ &p, &l });
                }
            }
        std::vector<Process> r = RunCommands(cmds, JOBS);
        for (size_t i = 0; i < r.size(); i++)
            judge(*of[i].first, *of[i].second, r[i]);
    }
};

/*
** What the packs hold
*/

TEST_F(ShippedLevels, ThreePacksOfSixtyLevelsAFirstPackThatTeaches)
{
    const std::vector<ShippedPack> &packs = Packs();
    size_t levels = 0;
    int wrapping = 0, scrolling = 0;
    for (const ShippedPack &p : packs)
        for (const ShippedLevel &l : p.levels) {
            levels++;
            wrapping += l.source.wrap != 0;
            scrolling += l.source.w > 320 || l.source.h > 240;
        }
    EXPECT_GE(packs.size(), 3u);
    EXPECT_GE(levels, 60u);
    EXPECT_GE(wrapping, 8);
    EXPECT_GE(scrolling, 20);

    // The first pack teaches one idea a level, each before any level needs
    // it; the other packs teach nothing new.
    std::set<std::string> taught;
    for (size_t k = 0; k < packs.size(); k++)
        for (const ShippedLevel &l : packs[k].levels) {
            EXPECT_LE(l.source.teaches.size(), 1u) << Describe(packs[k], l);
            for (const std::string &idea : l.source.teaches) {
                EXPECT_EQ(k, 0u) << Describe(packs[k], l) << " teaches " << idea << " outside the first pack";
                EXPECT_TRUE(taught.insert(idea).second) << Describe(packs[k], l) << " teaches " << idea << " again";
            }
            for (const std::string &idea : l.source.needs)
                EXPECT_TRUE(taught.count(idea)) << Describe(packs[k], l) << " needs " << idea << " before it is taught";
        }
    for (const char *idea : { "watch", "move", "power", "push", "2", "wrap", "scroll", "beam" })
        EXPECT_TRUE(taught.count(idea)) << "no lesson teaches " << idea;
}

TEST_F(ShippedLevels, EveryPackPassesTheCheck)
{
    std::vector<Command> cmds;
    for (const ShippedPack &p : Packs())
        cmds.push_back({ { ToolPath("pp-pack"), "--check", p.zip } });
    std::vector<Process> r = RunCommands(cmds, JOBS);
    for (size_t i = 0; i < Packs().size(); i++) {
        EXPECT_EQ(r[i].ExitCode(), 0) << r[i].out;
        std::string n = std::to_string(Packs()[i].levels.size());
        EXPECT_EQ(r[i].out, Packs()[i].zip + ": " + n + " levels, " + n + " playable, 0 problems, 0 warnings\n");
    }
}

// A player moves a force two pixels a step and sets powers within -75..75;
// and what a level teaches or needs shows in the setting that wins it.
TEST_F(ShippedLevels, StoredSolutionsAreWithinReachAndShowTheIdea)
{
    for (const ShippedPack &p : Packs())
        for (const ShippedLevel &sl : p.levels) {
            const Level &l = sl.source;
            EXPECT_FALSE(l.solutions.empty()) << Describe(p, sl) << " has no solution line";
            bool pushes = false, beam = false;
            std::set<int> touched;
            for (const Solution &s : l.solutions) {
                const ForceSpot &f = l.forces[s.index];
                EXPECT_TRUE(s.power >= -75 && s.power <= 75) << Describe(p, sl);
                EXPECT_EQ((s.x - f.x) % 2, 0) << Describe(p, sl) << ": x cannot be reached";
                EXPECT_EQ((s.y - f.y) % 2, 0) << Describe(p, sl) << ": y cannot be reached";
                EXPECT_TRUE(s.x >= 0 && s.x < l.w && s.y >= 0 && s.y < l.h) << Describe(p, sl);
                if (Needs(l, "move"))
                    EXPECT_EQ(s.power, f.power) << Describe(p, sl) << " needs moving, not turning";
                if (Needs(l, "power"))
                    EXPECT_TRUE(s.x == f.x && s.y == f.y) << Describe(p, sl) << " needs turning, not moving";
                pushes = pushes || s.power < 0;
                int dx = s.x - l.start[0], dy = s.y - l.start[1];
                bool edge = s.x <= 1 || s.y <= 1 || s.x >= l.w - 2 || s.y >= l.h - 2;
                beam = beam || (edge && s.power < 0 && dx * dx + dy * dy < 100 * 100);
                if (s.x != f.x || s.y != f.y || s.power != f.power)
                    touched.insert(s.index);
            }
            if (Needs(l, "push"))
                EXPECT_TRUE(pushes) << Describe(p, sl) << " needs a push";
            if (Needs(l, "beam"))
                EXPECT_TRUE(beam) << Describe(p, sl) << " teaches the beam, but its solution is none";
            if (Needs(l, "2"))
                EXPECT_GE(touched.size(), 2u) << Describe(p, sl) << " needs two forces";
            if (WonUntouched(l))
                EXPECT_TRUE(touched.empty()) << Describe(p, sl) << " is won as it stands";
        }
}

// The cells a dot can reach from the start through free space, across the
// edges or not.
std::vector<uint8_t> Reach(const Level &l, const std::vector<uint8_t> &cells, bool wrap)
{
    std::vector<uint8_t> seen(cells.size(), 0);
    std::vector<int> queue = { l.start[1] * l.w + l.start[0] };
    seen[queue[0]] = 1;
    for (size_t q = 0; q < queue.size(); q++) {
        int x = queue[q] % l.w, y = queue[q] / l.w;
        if (cells[queue[q]] != CELL_FREE)
            continue;
        const int step[4][2] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
        for (int k = 0; k < 4; k++) {
            int nx = x + step[k][0], ny = y + step[k][1];
            if (wrap) {
                nx = (nx + l.w) % l.w;
                ny = (ny + l.h) % l.h;
            } else if (nx < 0 || ny < 0 || nx >= l.w || ny >= l.h) {
                continue;
            }
            int at = ny * l.w + nx;
            if (!seen[at] && cells[at] != CELL_WALL) {
                seen[at] = 1;
                queue.push_back(at);
            }
        }
    }
    return seen;
}

// wrap: the goal lies beyond an edge that wraps, out of reach without it.
// scroll: no goal pixel shares a screen with the start.
TEST_F(ShippedLevels, WrapAndScrollLevelsNeedTheEdgesAndTheView)
{
    for (const ShippedPack &p : Packs())
        for (const ShippedLevel &sl : p.levels) {
            const Level &l = sl.source;
            std::vector<uint8_t> cells = Rasterise(l);
            if (Needs(l, "wrap")) {
                EXPECT_EQ(l.wrap, 1) << Describe(p, sl);
                std::vector<uint8_t> inside = Reach(l, cells, false), round = Reach(l, cells, true);
                bool goalInside = false, goalRound = false;
                for (size_t i = 0; i < cells.size(); i++)
                    if (cells[i] == CELL_GOAL) {
                        goalInside = goalInside || inside[i];
                        goalRound = goalRound || round[i];
                    }
                EXPECT_FALSE(goalInside) << Describe(p, sl) << ": the goal can be reached without the wrap";
                EXPECT_TRUE(goalRound) << Describe(p, sl) << ": the goal cannot be reached at all";
            }
            if (Needs(l, "scroll")) {
                bool together = false;
                for (int y = 0; y < l.h && !together; y++)
                    for (int x = 0; x < l.w && !together; x++)
                        together = cells[(size_t)y * l.w + x] == CELL_GOAL && abs(x - l.start[0]) < 320 &&
                                   abs(y - l.start[1]) < 240;
                EXPECT_FALSE(together) << Describe(p, sl) << ": the start and the goal fit on one screen";
            }
        }
}

/*
** Winning
*/

TEST_F(ShippedLevels, EveryLevelIsWonWithItsStoredSolution)
{
    std::vector<Command> cmds;
    std::vector<std::pair<const ShippedPack *, const ShippedLevel *>> of;
    for (const ShippedPack &p : Packs())
        for (const ShippedLevel &l : p.levels)
            for (int seed = 1; seed <= 3; seed++) {
                std::vector<std::string> args = { "--frames", "10000", "--seed", std::to_string(seed) };
                std::vector<std::string> set = SettingArgs("--force", l.source.solutions);
                args.insert(args.end(), set.begin(), set.end());
                cmds.push_back(Tool("pp-sim", p, l, args));
                of.push_back({ &p, &l });
            }
    std::vector<Process> r = RunCommands(cmds, JOBS);
    printf("%-10s %-5s %s\n", "pack", "level", "frames to the win with seeds 1, 2, 3");
    for (size_t i = 0; i < r.size(); i += 3) {
        const ShippedPack &p = *of[i].first;
        const ShippedLevel &l = *of[i].second;
        printf("%-10s %-5d %8d %8d %8d\n", p.name.c_str(), l.number, WonAt(r[i].out), WonAt(r[i + 1].out),
               WonAt(r[i + 2].out));
        for (int s = 0; s < 3; s++) {
            EXPECT_EQ(r[i + s].ExitCode(), 0) << Describe(p, l);
            int at = WonAt(r[i + s].out);
            EXPECT_TRUE(at > 0 && at <= 10000) << Describe(p, l) << " is not won with seed " << s + 1;
        }
    }
}

// Only the first lessons are won as they stand, and there the force is
// what wins: switched off, the level is lost.
TEST_F(ShippedLevels, OnlyTheFirstLessonsAreWonUntouched)
{
    for (size_t k = 0; k < Packs().size(); k++)
        for (const ShippedLevel &l : Packs()[k].levels)
            if (WonUntouched(l.source))
                EXPECT_TRUE(k == 0 && l.number <= 2) << Describe(Packs()[k], l) << " is won untouched";
    ForEachLevel(
        [](const ShippedPack &p, const ShippedLevel &l, Command &c) {
            c = Tool("pp-sim", p, l, { "--frames", "10000" });
            return true;
        },
        [](const ShippedPack &p, const ShippedLevel &l, const Process &r) {
            EXPECT_EQ(r.ExitCode(), 0) << Describe(p, l);
            EXPECT_EQ(WonAt(r.out) != 0, WonUntouched(l.source)) << Describe(p, l) << (WonAt(r.out) ? " is" : " is not")
                                                               << " won untouched";
        });
    ForEachLevel(
        [](const ShippedPack &p, const ShippedLevel &l, Command &c) {
            if (!Needs(l.source, "pull"))
                return false;
            std::vector<Solution> off;
            for (size_t i = 0; i < l.source.forces.size(); i++)
                off.push_back({ (int)i, l.source.forces[i].x, l.source.forces[i].y, 0 });
            c = Tool("pp-sim", p, l, SettingArgs("--force", off));
            return true;
        },
        [](const ShippedPack &p, const ShippedLevel &l, const Process &r) {
            EXPECT_EQ(WonAt(r.out), 0) << Describe(p, l) << " is won with its pull switched off";
        });
}

/*
** The ideas
*/

// The solver's scan, held to one round over a coarse grid, must find
// nothing where the idea says nothing wins: a move level turned where its
// forces stand, a power level moved at its powers, a push level pulled
// where its forces stand, a two-force level with one force alone.
TEST_F(ShippedLevels, EachLevelNeedsItsIdea)
{
    REQUIRE_PROOFS();
    std::vector<Command> cmds;
    std::vector<std::string> what;
    for (const ShippedPack &p : Packs())
        for (const ShippedLevel &l : p.levels) {
            std::vector<std::vector<std::string>> searches;
            if (Needs(l.source, "move"))
                searches.push_back({ "--hold", "place" });
            if (Needs(l.source, "power"))
                searches.push_back({ "--hold", "power" });
            if (Needs(l.source, "push"))
                searches.push_back({ "--hold", "place", "--powers", "1", "75" });
            if (Needs(l.source, "2"))
                for (size_t i = 0; i < l.source.forces.size(); i++)
                    searches.push_back({ "--vary", std::to_string(i) });
            for (std::vector<std::string> s : searches) {
                std::string shown;
                for (const std::string &a : s)
                    shown += " " + a;
                for (const char *a : { "--rounds", "1", "--cells", "60", "--jobs", "1" })
                    s.push_back(a);
                cmds.push_back(Tool("pp-solve", p, l, s));
                what.push_back(Describe(p, l) + " is won by pp-solve" + shown);
            }
        }
    std::vector<Process> r = RunCommands(cmds, JOBS);
    for (size_t i = 0; i < r.size(); i++) {
        EXPECT_EQ(r[i].ExitCode(), 1) << what[i] << ":\n" << r[i].out;
        EXPECT_NE(r[i].out.find("found nothing"), std::string::npos) << what[i];
    }
}

// A full push at the map's edge near the start squeezes a fan into a
// beam. It wins the lesson that teaches it and no other level (the first
// lessons, won by anything that leaves the stream alone, apart).
TEST_F(ShippedLevels, TheBeamWinsOnlyInItsLesson)
{
    REQUIRE_PROOFS();
    ForEachLevel(
        [](const ShippedPack &p, const ShippedLevel &l, Command &c) {
            c = Tool("pp-grade", p, l, { "--beam", "--jobs", "1" });
            return !WonUntouched(l.source);
        },
        [](const ShippedPack &p, const ShippedLevel &l, const Process &r) {
            std::pair<int, int> beam = Share(r.out, "beam");
            ASSERT_GE(beam.first, 0) << Describe(p, l) << ":\n" << r.out;
            if (Needs(l.source, "beam"))
                EXPECT_GT(beam.first, 0) << Describe(p, l) << " teaches the beam, which does not win it";
            else
                EXPECT_EQ(beam.first, 0) << Describe(p, l) << " is won by the beam:\n" << r.out;
        });
}

// A player's hand is not exact: nudged by up to 6 pixels and 8 power
// steps, the stored setting still wins at least half the time in every
// lesson and in most levels of the other packs.
TEST_F(ShippedLevels, StoredSolutionsForgiveNudges)
{
    REQUIRE_PROOFS();
    int levels = 0, forgiving = 0;
    ForEachLevel(
        [](const ShippedPack &p, const ShippedLevel &l, Command &c) {
            std::vector<std::string> args = SettingArgs("--force", l.source.solutions);
            for (const char *a : { "--nudges", "16", "--jobs", "1" })
                args.push_back(a);
            c = Tool("pp-grade", p, l, args);
            return true;
        },
        [&](const ShippedPack &p, const ShippedLevel &l, const Process &r) {
            std::pair<int, int> nudges = Share(r.out, "nudges");
            ASSERT_EQ(nudges.second, 16) << Describe(p, l) << ":\n" << r.out;
            printf("%-10s %-5d %2d of 16 nudges won\n", p.name.c_str(), l.number, nudges.first);
            levels++;
            forgiving += nudges.first * 2 >= nudges.second;
            if (&p == &Packs()[0])
                EXPECT_GE(nudges.first * 2, nudges.second) << Describe(p, l) << " is won only with a steady hand";
        });
    EXPECT_GE(forgiving * 5, levels * 4) << "fewer than four levels in five forgive nudges";
}

/*
** The documentation
*/

// The last cell of the table row at `at`: a level's measured difficulty
// ("> N" counts as N).
long Difficulty(const std::string &page, size_t at)
{
    size_t end = page.find('\n', at);
    size_t cell = page.rfind('|', page.rfind('|', end) - 1);
    std::string text = page.substr(cell + 1, end - cell);
    size_t digits = text.find_first_of("0123456789");
    long d = -1;
    if (digits != std::string::npos)
        sscanf(text.c_str() + digits, "%ld", &d);
    return d;
}

// docs/levels.md shows every level, by pack and name, in the order played,
// and past the first pack, which goes by its ideas, the measured difficulty
// rises.
TEST_F(ShippedLevels, TheLevelsPageShowsEveryLevel)
{
    bool read;
    std::string page = ReadFile(std::string(PP_SOURCE_DIR) + "/docs/levels.md", &read);
    ASSERT_TRUE(read);
    for (const ShippedPack &p : Packs()) {
        size_t at = page.find("## " + p.name);
        ASSERT_NE(at, std::string::npos) << "docs/levels.md has no section for " << p.name;
        long hardest = 0;
        for (const ShippedLevel &l : p.levels) {
            size_t next = page.find("| " + std::to_string(l.number) + " | " + l.source.name + " |", at);
            EXPECT_NE(next, std::string::npos) << Describe(p, l) << " is missing from docs/levels.md, or out of order";
            if (next == std::string::npos)
                continue;
            at = next;
            long d = Difficulty(page, at);
            EXPECT_GE(d, 0) << Describe(p, l) << " has no difficulty in docs/levels.md";
            if (&p != &Packs()[0])
                EXPECT_GE(d, hardest) << Describe(p, l) << " measured easier than the level before it";
            hardest = std::max(hardest, d);
        }
    }
}

}  // namespace
