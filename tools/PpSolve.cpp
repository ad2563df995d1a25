// pp-solve: searches force settings that win a level, for level authors.
//
//   pp-solve PACK LEVEL [--rounds N] [--frames F] [--margin M] [--jobs J]
//            [--no-scan] [--vary I]... [--from I X Y POWER]...
//
// Each try plays the level with the game's own code on the scripted clock
// (seed 1, F frames) and scores the setting by the mean success rate of its
// windows after the first two, plus a little for dots that come near the
// goal. In each round every varied force (all, or those named by --vary) is
// scanned over a grid of positions and powers with the others held, then
// refined nearby; the search ends once the score beats the level's rate by
// M points. Positions keep the parity of the script's, since the player
// moves a force two pixels a step, and powers stay in -75..75. The best
// setting is then played as pp-sim plays it, for seeds 1, 2 and 3, and
// printed as "solution" lines for the level source.
#include "SimPlay.h"
#include "kit/Process.h"
#include "script/ScriptClock.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

struct Setting {
    int x, y, power;
};

static int MapW, MapH;
static Surface *Backdrop, *Field;
static std::vector<Setting> Original;

static void Apply(const std::vector<Setting> &s)
{
    for (size_t i = 0; i < s.size(); i++) {
        ForceList[i]->Loc = ToWorld(TVector(s[i].x, s[i].y));
        ForceList[i]->Power = s[i].power;
    }
}

static void ClearDots()
{
    for (size_t i = 0; i < DotList.size(); i++)
        delete DotList[i];
    DotList.clear();
}

static int WindowCount;
static long RateSum;

static void CountWindow(int32_t, int32_t, int32_t rate)
{
    WindowCount++;
    if (WindowCount > 2)
        RateSum += rate;
}

// How far each pixel is from the goal along free space (walls in the way),
// so that settings that finish no dot yet can still be told apart: those
// that bring dots further along the way score a little.
static std::vector<int> GoalDistance;
static int FarAway;
static long NearSum, NearCount;

static void BuildGoalDistance()
{
    int w = MapW, h = MapH;
    GoalDistance.assign((size_t)w * h, -1);
    std::vector<int> queue;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (Field->GetPixel(TVector(x, y)) == 0) {
                GoalDistance[(size_t)y * w + x] = 0;
                queue.push_back(y * w + x);
            }
    for (size_t q = 0; q < queue.size(); q++) {
        int x = queue[q] % w, y = queue[q] / w;
        int d = GoalDistance[queue[q]];
        const int step[4][2] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
        for (int k = 0; k < 4; k++) {
            int nx = x + step[k][0], ny = y + step[k][1];
            if (Wrap) {
                nx = (nx + w) % w;
                ny = (ny + h) % h;
            } else if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                continue;
            }
            size_t at = (size_t)ny * w + nx;
            if (GoalDistance[at] >= 0 || Field->GetPixel(TVector(nx, ny)) != COLOUR_KEY)
                continue;
            GoalDistance[at] = d + 1;
            queue.push_back((int)at);
        }
    }
    // Unreached pixels count as one step beyond the farthest reached.
    FarAway = 1;
    for (size_t i = 0; i < GoalDistance.size(); i++)
        if (GoalDistance[i] >= FarAway)
            FarAway = GoalDistance[i] + 1;
    for (size_t i = 0; i < GoalDistance.size(); i++)
        if (GoalDistance[i] < 0)
            GoalDistance[i] = FarAway;
}

static void MeasureNearness()
{
    if (ScriptFrame() % 8 != 0)
        return;
    for (size_t i = 0; i < DotList.size(); i++) {
        TDot *d = DotList[i];
        int x = ToPixels(d->Loc.X), y = ToPixels(d->Loc.Y);
        if (d->CrashTimer || x < 0 || y < 0 || x >= MapW || y >= MapH)
            continue;
        NearSum += FarAway - GoalDistance[(size_t)y * MapW + x];
        NearCount++;
    }
}

// Mean rate of the windows after the first two, in hundredths of a
// percent, plus up to 99 for nearness.
static long Score(const std::vector<Setting> &s, int frames)
{
    Apply(s);
    ClearDots();
    WindowCount = 0;
    RateSum = 0;
    NearSum = NearCount = 0;
    SimPlay(Backdrop, Field, frames, 1, 0, 0);
    long near = NearCount ? NearSum * 99 / ((long)NearCount * FarAway) : 0;
    return (WindowCount > 2 ? RateSum * 100 / (WindowCount - 2) : 0) + near;
}

static int Even(int v, int like)
{
    return (v & 1) == (like & 1) ? v : v + 1;
}

static int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

static Setting Place(int i, int x, int y, int power)
{
    Setting s;
    s.x = Even(Clamp(x, 0, MapW - 2), Original[i].x);
    s.y = Even(Clamp(y, 0, MapH - 2), Original[i].y);
    s.power = Clamp(power, -POWER_MAX, POWER_MAX);
    return s;
}

// Scores many settings at once in worker processes: the world is global,
// so each worker is a fork of the loaded level.
static int Jobs = 8;

static std::vector<long> ScoreAll(const std::vector<std::vector<Setting>> &all, int frames)
{
    std::vector<long> scores(all.size(), 0);
    int jobs = (int)all.size() < Jobs ? (int)all.size() : Jobs;
    std::vector<Process> workers(jobs);
    for (int j = 0; j < jobs; j++)
        workers[j].Fork([&, j](int fd) {
            for (size_t k = j; k < all.size(); k += jobs) {
                long v[2] = { (long)k, Score(all[k], frames) };
                if (write(fd, v, sizeof(v)) != sizeof(v))
                    return 1;
            }
            return 0;
        });
    ReadAll(workers, -1);
    for (Process &w : workers) {
        w.Wait(-1);
        long v[2];
        for (size_t at = 0; at + sizeof(v) <= w.out.size(); at += sizeof(v)) {
            memcpy(v, w.out.data() + at, sizeof(v));
            if (v[0] >= 0 && v[0] < (long)scores.size())
                scores[v[0]] = v[1];
        }
    }
    return scores;
}

// The best of the candidates, if it beats the current score.
static bool TakeBest(const std::vector<std::vector<Setting>> &cand, int frames,
                     std::vector<Setting> &best, long &bestScore)
{
    std::vector<long> sc = ScoreAll(cand, frames);
    bool better = false;
    for (size_t k = 0; k < cand.size(); k++)
        if (sc[k] > bestScore) {
            bestScore = sc[k];
            best = cand[k];
            better = true;
        }
    return better;
}

static void Show(const char *what, const std::vector<Setting> &s, long score)
{
    printf("%s score %ld.%02ld:", what, score / 100, score % 100);
    for (size_t i = 0; i < s.size(); i++)
        printf(" [%d %d %d %d]", (int)i, s[i].x, s[i].y, s[i].power);
    printf("\n");
    fflush(stdout);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: pp-solve PACK LEVEL [--rounds N] [--frames F] [--margin M] [--jobs J] "
                        "[--no-scan] [--vary I]... [--from I X Y POWER]...\n");
        return 2;
    }
    int32_t level, rounds = 2, frames = 1500, margin = 10, scan = 1;
    std::vector<int> vary;
    std::vector<std::pair<int, Setting>> from;
    if (!ParseInt(argv[2], &level))
        return 2;
    for (int i = 3; i < argc; i++) {
        int32_t v[4];
        if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc && ParseInt(argv[i + 1], &v[0])) {
            rounds = v[0];
            i++;
        } else if (strcmp(argv[i], "--margin") == 0 && i + 1 < argc && ParseInt(argv[i + 1], &v[0])) {
            margin = v[0];
            i++;
        } else if (strcmp(argv[i], "--jobs") == 0 && i + 1 < argc && ParseInt(argv[i + 1], &v[0])) {
            Jobs = v[0] < 1 ? 1 : v[0];
            i++;
        } else if (strcmp(argv[i], "--no-scan") == 0) {
            scan = 0;
        } else if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc && ParseInt(argv[i + 1], &v[0])) {
            frames = v[0];
            i++;
        } else if (strcmp(argv[i], "--vary") == 0 && i + 1 < argc && ParseInt(argv[i + 1], &v[0])) {
            vary.push_back(v[0]);
            i++;
        } else if (strcmp(argv[i], "--from") == 0 && i + 4 < argc && ParseInt(argv[i + 1], &v[0]) &&
                   ParseInt(argv[i + 2], &v[1]) && ParseInt(argv[i + 3], &v[2]) &&
                   ParseInt(argv[i + 4], &v[3])) {
            from.push_back({ v[0], { v[1], v[2], v[3] } });
            i += 4;
        } else {
            fprintf(stderr, "pp-solve: bad option %s\n", argv[i]);
            return 2;
        }
    }

    if (!HeadlessStart())
        return 1;
    LevelNum = level;
    if (!LoadPackLevel(argv[1], level, &Backdrop, &Field) || ForceList.empty())
        return 1;
    MapW = Field->GetWidth();
    MapH = Field->GetHeight();
    for (size_t i = 0; i < ForceList.size(); i++)
        Original.push_back({ ToPixels(ForceList[i]->Loc.X), ToPixels(ForceList[i]->Loc.Y), ForceList[i]->Power });
    if (vary.empty())
        for (size_t i = 0; i < Original.size(); i++)
            vary.push_back((int)i);
    for (int i : vary)
        if (i < 0 || i >= (int)Original.size()) {
            fprintf(stderr, "pp-solve: --vary %d: the level has %d forces\n", i, (int)Original.size());
            return 2;
        }

    std::vector<Setting> best = Original;
    for (auto &f : from)
        if (f.first >= 0 && f.first < (int)best.size())
            best[f.first] = Place(f.first, f.second.x, f.second.y, f.second.power);
    SimWindowHook = CountWindow;
    SimFrameHook = MeasureNearness;
    BuildGoalDistance();
    long bestScore = Score(best, frames);
    Show("start", best, bestScore);

    // Rounds: each varied force in turn is scanned over a grid of
    // positions and powers with the others held, then refined nearby.
    int grid = 16;
    while ((MapW / grid) * (MapH / grid) > 400)
        grid += 8;
    long target = (long)SuccesRate * 100 + margin * 100;
    for (int round = 0; round < rounds && bestScore < target; round++) {
        for (int i : vary) {
            if (bestScore >= target)
                break;
            if (scan) {
                std::vector<std::vector<Setting>> cand;
                for (int y = grid / 2; y < MapH; y += grid)
                    for (int x = grid / 2; x < MapW; x += grid)
                        for (int p = -75; p <= 75; p += 15) {
                            if (p == 0)
                                continue;
                            std::vector<Setting> c = best;
                            c[i] = Place(i, x, y, p);
                            cand.push_back(c);
                        }
                TakeBest(cand, frames, best, bestScore);
                Show("scan", best, bestScore);
            }
            for (int reach = grid / 2; reach >= 2; reach /= 2) {
                for (int again = 0; again < 4; again++) {
                    std::vector<std::vector<Setting>> cand;
                    Setting s = best[i];
                    for (int dy = -2; dy <= 2; dy++)
                        for (int dx = -2; dx <= 2; dx++)
                            for (int dp = -2; dp <= 2; dp++) {
                                std::vector<Setting> c = best;
                                c[i] = Place(i, s.x + dx * reach, s.y + dy * reach, s.power + dp * 3);
                                cand.push_back(c);
                            }
                    if (!TakeBest(cand, frames, best, bestScore))
                        break;
                }
            }
            Show("refine", best, bestScore);
        }
    }

    printf("best score %ld.%02ld (rate %d)\n", bestScore / 100, bestScore % 100, SuccesRate);
    for (size_t i = 0; i < best.size(); i++)
        printf("solution %d %d %d %d\n", (int)i, best[i].x, best[i].y, best[i].power);
    for (unsigned s = 1; s <= 3; s++) {
        Apply(best);
        ClearDots();
        SimResult r = SimPlay(Backdrop, Field, 10000, s, 0, 0);
        printf("seed %u: %s frames %d\n", s, r.victoryFrame ? "won" : "not-won", r.frames);
    }
    delete Backdrop;
    delete Field;
    CleanupMap();
    SDL_Quit();
    return 0;
}
