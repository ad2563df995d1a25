#include "Search.h"
#include "kit/Process.h"
#include "script/ScriptClock.h"

#include <string.h>
#include <unistd.h>

Surface *SearchBackdrop, *SearchField;
int SearchW, SearchH;
Settings Scripted;
int SearchJobs = 8;
long SearchPlays, SearchFrames;

// How far each pixel is from the goal along free space (walls in the way),
// so that settings that finish no dot yet can still be told apart: those
// that bring dots further along the way score a little.
static std::vector<int> GoalDistance;
static int FarAway;

static void BuildGoalDistance()
{
    std::vector<int> goal;
    for (int y = 0; y < SearchH; y++)
        for (int x = 0; x < SearchW; x++)
            if (SearchField->GetPixel(TVector(x, y)) == 0)
                goal.push_back(y * SearchW + x);
    GoalDistance = FreeSteps(SearchField, goal, Wrap);
    // Unreached pixels count as one step beyond the farthest reached.
    FarAway = 1;
    for (size_t i = 0; i < GoalDistance.size(); i++)
        if (GoalDistance[i] >= FarAway)
            FarAway = GoalDistance[i] + 1;
    for (size_t i = 0; i < GoalDistance.size(); i++)
        if (GoalDistance[i] < 0)
            GoalDistance[i] = FarAway;
}

int LoadSearch(const char *pack, int level)
{
    LevelNum = level;
    QuietLog = 1;
    int ok = LoadPackLevel(pack, level, &SearchBackdrop, &SearchField);
    QuietLog = 0;
    if (!ok) {
        CleanupMap();   // what a failed script set before it failed
        return 0;
    }
    SearchW = SearchField->GetWidth();
    SearchH = SearchField->GetHeight();
    Scripted.clear();
    for (size_t i = 0; i < ForceList.size(); i++)
        Scripted.push_back({ ToPixels(ForceList[i]->Loc.X), ToPixels(ForceList[i]->Loc.Y), ForceList[i]->Power });
    if (Scripted.empty() || SearchW == 0 || SearchH == 0) {
        EndSearch();
        return 0;
    }
    BuildGoalDistance();
    return 1;
}

void EndSearch()
{
    delete SearchBackdrop;
    delete SearchField;
    SearchBackdrop = SearchField = NULL;
    CleanupMap();
}

static int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The nearest value at or below v of the same parity as like, within 0..hi.
static int SameParity(int v, int like, int hi)
{
    v = Clamp(v, 0, hi);
    if ((v & 1) != (like & 1))
        v = v > 0 ? v - 1 : v + 1;
    return v;
}

Setting Reachable(int force, int x, int y, int power)
{
    Setting s;
    s.x = SameParity(x, Scripted[force].x, SearchW - 1);
    s.y = SameParity(y, Scripted[force].y, SearchH - 1);
    s.power = Clamp(power, -POWER_MAX, POWER_MAX);
    return s;
}

/*
** One play
*/

static int Windows, Hopeless;
static long RateSum, NearSum, NearCount;

static void CountWindow(int32_t, int32_t, int32_t rate)
{
    Windows++;
    if (Windows <= 2)
        return;
    RateSum += rate;
    if (Hopeless > 0 && Windows == 5 && RateSum < 3L * (SuccesRate - Hopeless))
        bVoteForLove = 0;
}

static void MeasureNearness()
{
    if (ScriptFrame() % 8 != 0)
        return;
    for (size_t i = 0; i < DotList.size(); i++) {
        TDot *d = DotList[i];
        int x = ToPixels(d->Loc.X), y = ToPixels(d->Loc.Y);
        if (d->CrashTimer || x < 0 || y < 0 || x >= SearchW || y >= SearchH)
            continue;
        NearSum += FarAway - GoalDistance[(size_t)y * SearchW + x];
        NearCount++;
    }
}

static void Apply(const Settings &s)
{
    for (size_t i = 0; i < s.size() && i < ForceList.size(); i++) {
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

Trial Play(const Settings &s, unsigned seed, int frames, int hopeless)
{
    Apply(s);
    ClearDots();
    Windows = 0;
    Hopeless = hopeless;
    RateSum = NearSum = NearCount = 0;
    SimWindowHook = CountWindow;
    SimFrameHook = MeasureNearness;
    SimResult r = SimPlay(SearchBackdrop, SearchField, frames, seed, 0, 1);
    SimWindowHook = NULL;
    SimFrameHook = NULL;
    SearchPlays++;
    SearchFrames += r.frames;
    Trial t;
    t.victory = r.victoryFrame;
    t.frames = r.frames;
    long near = NearCount ? NearSum * 99 / ((long)NearCount * FarAway) : 0;
    t.score = (Windows > 2 ? RateSum * 100 / (Windows - 2) : 0) + near;
    return t;
}

int WinsAllSeeds(const Settings &s)
{
    int last = 0;
    for (unsigned seed = 1; seed <= 3; seed++) {
        Trial t = Play(s, seed, 10000, 0);
        if (!t.victory)
            return 0;
        if (t.victory > last)
            last = t.victory;
    }
    return last;
}

/*
** Many plays at once
*/

// What a fork sends back: an item and its value, and at its end (item -1)
// the plays and frames it ran.
struct Record {
    long item, a, b;
};

std::vector<long> ForAll(size_t n, const std::function<long(size_t)> &f)
{
    std::vector<long> values(n, 0);
    size_t jobs = n < (size_t)SearchJobs ? n : (size_t)(SearchJobs < 1 ? 1 : SearchJobs);
    std::vector<Process> forks(jobs);
    for (size_t j = 0; j < jobs; j++)
        forks[j].Fork([&, j](int fd) {
            SearchPlays = SearchFrames = 0;
            for (size_t k = j; k < n; k += jobs) {
                Record r = { (long)k, f(k), 0 };
                if (write(fd, &r, sizeof(r)) != sizeof(r))
                    return 1;
            }
            Record end = { -1, SearchPlays, SearchFrames };
            return write(fd, &end, sizeof(end)) == sizeof(end) ? 0 : 1;
        });
    ReadAll(forks, -1);
    for (Process &p : forks) {
        p.Wait(-1);
        for (size_t at = 0; at + sizeof(Record) <= p.out.size(); at += sizeof(Record)) {
            Record r;
            memcpy(&r, p.out.data() + at, sizeof(r));
            if (r.item == -1) {
                SearchPlays += r.a;
                SearchFrames += r.b;
            } else if (r.item >= 0 && (size_t)r.item < n) {
                values[r.item] = r.a;
            }
        }
    }
    return values;
}

/*
** The solver
*/

// A few settings of the scan and the refinement, kept in order of score
// so that the best ones that do not win all seeds have others behind them.
struct Ranked {
    Settings s;
    long score;
};

static void Keep(std::vector<Ranked> &top, const Settings &s, long score, size_t most)
{
    for (const Ranked &r : top)
        if (r.score == score && memcmp(r.s.data(), s.data(), s.size() * sizeof(Setting)) == 0)
            return;
    top.push_back({ s, score });
    for (size_t i = top.size() - 1; i > 0 && top[i].score > top[i - 1].score; i--)
        std::swap(top[i], top[i - 1]);
    if (top.size() > most)
        top.pop_back();
}

static std::vector<Ranked> Top;

// The score that ends the search, and how many tries it took to reach it:
// counted in the order the candidates were made, so the same search always
// gives the same count however many forks score it.
static long Target, Reached;
static long PlaysBefore;

// A try whose windows fall this far below the rate is given up early: its
// score is low whatever the rest of it would bring.
#define HOPELESS 25

// Scores the candidates; the best, if it beats the current best.
static bool TakeBest(const std::vector<Settings> &cand, int frames, Settings &best, long &bestScore)
{
    std::vector<long> sc = ForAll(cand.size(), [&](size_t k) { return Play(cand[k], 1, frames, HOPELESS).score; });
    bool better = false;
    for (size_t k = 0; k < cand.size(); k++) {
        if (!Reached && sc[k] >= Target)
            Reached = PlaysBefore + (long)k + 1;
        Keep(Top, cand[k], sc[k], 3);
        if (sc[k] > bestScore) {
            bestScore = sc[k];
            best = cand[k];
            better = true;
        }
    }
    PlaysBefore += (long)cand.size();
    return better;
}

SolveResult Solve(const Settings &from, const SolveOptions &o,
                  void (*show)(const char *what, const Settings &s, long score))
{
    long plays0 = SearchPlays, frames0 = SearchFrames;
    std::vector<int> vary = o.vary;
    if (vary.empty())
        for (size_t i = 0; i < from.size(); i++)
            vary.push_back((int)i);
    auto place = [&](int i, const Setting &was, int x, int y, int p) {
        if (!o.place) {
            x = was.x;
            y = was.y;
        }
        p = !o.power ? was.power : p < o.powerLo ? o.powerLo : p > o.powerHi ? o.powerHi : p;
        Setting s = Reachable(i, x, y, p);
        if (!o.place) {   // kept exactly, even off the map
            s.x = was.x;
            s.y = was.y;
        }
        if (!o.power)
            s.power = was.power;
        return s;
    };

    Top.clear();
    Settings best = from;
    long bestScore = Play(best, 1, o.frames, 0).score;
    Keep(Top, best, bestScore, 3);
    Target = (long)SuccesRate * 100 + o.margin * 100;
    PlaysBefore = 1;
    Reached = bestScore >= Target ? 1 : 0;
    if (show)
        show("start", best, bestScore);

    int grid = 16;
    while ((SearchW / grid) * (SearchH / grid) > o.cells)
        grid += 8;
    for (int round = 0; round < o.rounds && bestScore < Target; round++) {
        for (int i : vary) {
            if (bestScore >= Target)
                break;
            Setting was = from[i];
            if (o.scan) {
                std::vector<Settings> cand;
                std::vector<int> xs, ys, ps;
                if (o.place) {
                    for (int y = grid / 2; y < SearchH; y += grid)
                        ys.push_back(y);
                    for (int x = grid / 2; x < SearchW; x += grid)
                        xs.push_back(x);
                } else {
                    xs.push_back(was.x);
                    ys.push_back(was.y);
                }
                // Moving only: every power would be a wasted copy; turning
                // only: every fifth power, as the positions cost nothing.
                int step = o.place ? 15 : 5;
                if (o.power) {
                    for (int p = -POWER_MAX; p <= POWER_MAX; p += step)
                        if (p != 0 && p >= o.powerLo && p <= o.powerHi)
                            ps.push_back(p);
                    if (ps.empty())
                        ps.push_back(o.powerLo);
                } else {
                    ps.push_back(was.power);
                }
                for (int y : ys)
                    for (int x : xs)
                        for (int p : ps) {
                            Settings c = best;
                            c[i] = place(i, was, x, y, p);
                            cand.push_back(c);
                        }
                TakeBest(cand, o.frames, best, bestScore);
                if (show)
                    show("scan", best, bestScore);
            }
            // Then nearby, ever closer: positions by reach, powers by 3
            // (turning only: by half the reach).
            for (int reach = grid / 2; reach >= 2; reach /= 2) {
                int moves = o.place ? 2 : 0, turns = o.power ? 2 : 0;
                int turn = o.place ? 3 : reach / 2;
                for (int again = 0; again < 4; again++) {
                    std::vector<Settings> cand;
                    Setting s = best[i];
                    for (int dy = -moves; dy <= moves; dy++)
                        for (int dx = -moves; dx <= moves; dx++)
                            for (int dp = -turns; dp <= turns; dp++) {
                                Settings c = best;
                                c[i] = place(i, was, s.x + dx * reach, s.y + dy * reach, s.power + dp * turn);
                                cand.push_back(c);
                            }
                    if (!TakeBest(cand, o.frames, best, bestScore))
                        break;
                }
            }
            if (show)
                show("refine", best, bestScore);
        }
    }

    SolveResult r;
    r.best = best;
    r.score = bestScore;
    r.won = 0;
    std::vector<long> won = ForAll(Top.size(), [&](size_t k) { return (long)WinsAllSeeds(Top[k].s); });
    for (size_t k = 0; k < Top.size() && !r.won; k++)
        if (won[k]) {
            r.won = (int)won[k];
            r.winner = Top[k].s;
        }
    r.reached = Reached;
    r.plays = SearchPlays - plays0;
    r.frames = SearchFrames - frames0;
    return r;
}
