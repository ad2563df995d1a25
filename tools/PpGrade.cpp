// pp-grade: measures how hard a level is and how much it forgives, for
// level authors.
//
//   pp-grade PACK LEVEL [--force I X Y POWER]... [--nudges N] [--random N]
//            [--effort] [--center [--hold place|power]] [--beam] [--sweep I] [--map I POWER] [--jobs J]
//
// --force gives the winning setting, as pp-sim takes it. Every play is the
// game's own, seeded 1, for up to 10,000 frames; it counts as won when the
// level is. The measures:
//   nudges  the setting nudged N times at random: each force that it moves
//           by up to 6 pixels each way, each force it names by up to 8
//           power steps (a player's hand is not exact)
//   random  N settings drawn at random, every force anywhere on the map at
//           any power (how often a player stumbles on a win)
//   effort  what the solver (pp-solve's search, default options) plays
//           before it finds a setting that wins seeds 1-3
//   center  from the setting, steps of 8, then 4 pixels and powers towards the
//           setting nearby that wins the most of its nudges (--hold place or
//           power keeps that as it is); printed as solution lines
//   beam    the trick of a full repulsor at the map's edge near the start,
//           squeezing the fan into a beam: each force in turn at powers -75
//           and -50 at every 8 pixels of the edges within its reach of the
//           start, the others as the script puts them
//   sweep   force I where it stands at every fifth power: the mean rate of
//           each, and which win
//   map     force I at every position of a 10-pixel grid with the power
//           given, the others as --force or the script puts them: each
//           cell the mean rate in tenths of the level's, or * where it wins
#include "Search.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

// Plays that no later window is likely to turn into a win are given up:
// three windows averaging 25 points below the rate.
#define GIVE_UP 25

// The nudges each candidate of --center is judged by.
#define CENTER_NUDGES 16

static int Usage(const char *why)
{
    fprintf(stderr, "pp-grade: %s\n", why);
    fprintf(stderr, "usage: pp-grade PACK LEVEL [--force I X Y POWER]... [--nudges N] [--random N] [--effort]\n"
                    "                [--center [--hold place|power]] [--beam] [--sweep I] [--map I POWER] [--jobs J]\n");
    return 2;
}

// A small generator of our own, so that the same level always gets the
// same nudges and draws whatever the C library, and wherever it stands in
// its pack: it starts from the level's name.
static uint32_t Draws;

static uint32_t NameSeed(uint32_t salt)
{
    uint32_t h = 2166136261u ^ salt;
    for (const char *c = LevelName; *c; c++)
        h = (h ^ (uint8_t)*c) * 16777619u;
    return h;
}

static int Draw(int lo, int hi)
{
    Draws = Draws * 1103515245u + 12345u;
    return lo + (int)((Draws >> 8) % (uint32_t)(hi - lo + 1));
}

// The setting nudged n times as a player's hand would: each force it
// moves by up to 6 pixels each way, each force it names by up to 8 power
// steps. The same level and setting always get the same nudges.
static std::vector<Settings> Nudges(const Settings &solution, const std::vector<bool> &named, int n)
{
    Draws = NameSeed(0);
    std::vector<Settings> all;
    for (int k = 0; k < n; k++) {
        Settings s = solution;
        for (size_t i = 0; i < s.size(); i++) {
            if (!named[i])
                continue;
            bool moved = solution[i].x != Scripted[i].x || solution[i].y != Scripted[i].y;
            int dx = moved ? 2 * Draw(-3, 3) : 0, dy = moved ? 2 * Draw(-3, 3) : 0;
            s[i] = Reachable((int)i, solution[i].x + dx, solution[i].y + dy, solution[i].power + Draw(-8, 8));
        }
        all.push_back(s);
    }
    return all;
}

// The share of the settings that win, seed 1.
static int CountWins(const std::vector<Settings> &all)
{
    std::vector<long> won = ForAll(all.size(), [&](size_t k) { return (long)Play(all[k], 1, 10000, GIVE_UP).victory; });
    int n = 0;
    for (long w : won)
        n += w != 0;
    return n;
}

// The edge-repulsor beam: each force in turn on the map's edge within its
// reach of the start, pushing with most of its power; the rest as scripted.
static std::vector<Settings> BeamSettings()
{
    std::vector<TVector> spots;
    int sx = ToPixels(StartLoc.X), sy = ToPixels(StartLoc.Y);
    // Every 8 pixels, and right across from the start.
    for (int x = sx % 8; x < SearchW; x += 8) {
        spots.push_back(TVector(x, 0));
        spots.push_back(TVector(x, SearchH - 1));
    }
    for (int y = sy % 8; y < SearchH; y += 8) {
        spots.push_back(TVector(0, y));
        spots.push_back(TVector(SearchW - 1, y));
    }
    std::vector<Settings> all;
    for (size_t i = 0; i < Scripted.size(); i++)
        for (const TVector &p : spots) {
            TVector d(p.X - sx, p.Y - sy);
            if (d.VSize() >= FORCE_RADIUS)
                continue;
            for (int power : { -POWER_MAX, -50 }) {
                Settings s = Scripted;
                s[i] = Reachable((int)i, p.X, p.Y, power);
                all.push_back(s);
            }
        }
    return all;
}

static void Share(const char *what, int won, int of)
{
    int tenths = of ? (won * 1000 + of / 2) / of : 0;
    printf("%s %d: %d won (%d.%d %%)\n", what, of, won, tenths / 10, tenths % 10);
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage("a pack and a level number are needed");
    int32_t level, nudges = 0, randoms = 0, mapForce = -1, mapPower = 0, sweepForce = -1;
    bool effort = false, beam = false, center = false, holdPlace = false, holdPower = false;
    std::vector<std::pair<int32_t, Setting>> given;
    if (!ParseInt(argv[2], &level) || level < 1)
        return Usage("LEVEL must be a level number from 1");
    for (int i = 3; i < argc; i++) {
        const char *a = argv[i];
        int32_t v[4];
        if (strcmp(a, "--force") == 0 && i + 4 < argc && ParseInt(argv[i + 1], &v[0]) &&
            ParseInt(argv[i + 2], &v[1]) && ParseInt(argv[i + 3], &v[2]) && ParseInt(argv[i + 4], &v[3]) &&
            v[0] >= 0) {
            given.push_back({ v[0], { v[1], v[2], v[3] } });
            i += 4;
        } else if (strcmp(a, "--nudges") == 0 && i + 1 < argc && ParseInt(argv[i + 1], &nudges) && nudges >= 0) {
            i++;
        } else if (strcmp(a, "--random") == 0 && i + 1 < argc && ParseInt(argv[i + 1], &randoms) && randoms >= 0) {
            i++;
        } else if (strcmp(a, "--effort") == 0) {
            effort = true;
        } else if (strcmp(a, "--sweep") == 0 && i + 1 < argc && ParseInt(argv[i + 1], &sweepForce) &&
                   sweepForce >= 0) {
            i++;
        } else if (strcmp(a, "--center") == 0) {
            center = true;
        } else if (strcmp(a, "--hold") == 0 && i + 1 < argc &&
                   (strcmp(argv[i + 1], "place") == 0 || strcmp(argv[i + 1], "power") == 0)) {
            (strcmp(argv[++i], "place") == 0 ? holdPlace : holdPower) = true;
        } else if (strcmp(a, "--beam") == 0) {
            beam = true;
        } else if (strcmp(a, "--map") == 0 && i + 2 < argc && ParseInt(argv[i + 1], &mapForce) &&
                   ParseInt(argv[i + 2], &mapPower) && mapForce >= 0) {
            i += 2;
        } else if (strcmp(a, "--jobs") == 0 && i + 1 < argc && ParseInt(argv[i + 1], &v[0]) && v[0] >= 1) {
            SearchJobs = v[0];
            i++;
        } else {
            return Usage((std::string("unknown or incomplete option ") + a).c_str());
        }
    }

    if (!HeadlessStart())
        return 1;
    if (!LoadSearch(argv[1], level)) {
        fprintf(stderr, "pp-grade: level %d of %s did not load or has no force\n", level, argv[1]);
        return 1;
    }
    int forces = (int)Scripted.size();
    Settings solution = Scripted;
    std::vector<bool> named(forces, false);
    for (auto &g : given) {
        if (g.first >= forces) {
            fprintf(stderr, "pp-grade: --force %d: the level has %s\n", g.first, Count(forces, "force").c_str());
            EndSearch();
            return 2;
        }
        solution[g.first] = g.second;
        named[g.first] = true;
    }
    if (mapForce >= forces || sweepForce >= forces) {
        EndSearch();
        return Usage("--map or --sweep names a force the level does not have");
    }

    printf("level %d \"%s\" rate %d, %dx%d, %s\n", level, LevelName, SuccesRate, SearchW, SearchH,
           Count(forces, "force").c_str());
    int won = WinsAllSeeds(solution);
    if (won)
        printf("setting won seeds 1-3 by frame %d\n", won);
    else
        printf("setting does not win seeds 1-3 within 10000 frames\n");

    if (nudges > 0)
        Share("nudges", CountWins(Nudges(solution, named, nudges)), nudges);
    if (center) {
        // Hill-climbs on the share of nudges won, every candidate nudged
        // the same way, so that what differs is the setting.
        Settings best = solution;
        int bestWon = CountWins(Nudges(best, named, CENTER_NUDGES));
        for (int step = 8; step >= 4;) {
            std::vector<Settings> cand, all;
            for (int i = 0; i < forces; i++) {
                if (!named[i])
                    continue;
                bool moved = best[i].x != Scripted[i].x || best[i].y != Scripted[i].y;
                for (int dy = -step; dy <= step; dy += step)
                    for (int dx = -step; dx <= step; dx += step)
                        for (int dp = -step; dp <= step; dp += step) {
                            if (((!moved || holdPlace) && (dx || dy)) || (holdPower && dp) || (!dx && !dy && !dp))
                                continue;
                            Settings c = best;
                            c[i] = Reachable(i, best[i].x + dx, best[i].y + dy, best[i].power + dp);
                            cand.push_back(c);
                        }
            }
            for (const Settings &c : cand) {
                std::vector<Settings> n = Nudges(c, named, CENTER_NUDGES);
                all.insert(all.end(), n.begin(), n.end());
            }
            std::vector<long> won = ForAll(all.size(), [&](size_t k) {
                return (long)(Play(all[k], 1, 10000, GIVE_UP).victory != 0);
            });
            // The candidates in order of their nudges won; the first that
            // itself wins all seeds is taken.
            std::vector<std::pair<int, size_t>> order;
            for (size_t c = 0; c < cand.size(); c++) {
                int n = 0;
                for (int k = 0; k < CENTER_NUDGES; k++)
                    n += (int)won[c * CENTER_NUDGES + k];
                if (n > bestWon)
                    order.push_back({ -n, c });
            }
            std::sort(order.begin(), order.end());
            int taken = -1;
            for (auto &o : order)
                if (WinsAllSeeds(cand[o.second])) {
                    taken = (int)o.second;
                    bestWon = -o.first;
                    break;
                }
            if (taken < 0) {
                step /= 2;
                continue;
            }
            best = cand[taken];
        }
        printf("most forgiving nearby: %d of %d nudges won with:\n", bestWon, CENTER_NUDGES);
        for (int i = 0; i < forces; i++)
            if (named[i])
                printf("solution %d %d %d %d\n", i, best[i].x, best[i].y, best[i].power);
    }
    if (randoms > 0) {
        Draws = NameSeed(1);
        std::vector<Settings> all;
        for (int k = 0; k < randoms; k++) {
            Settings s = Scripted;
            for (int i = 0; i < forces; i++)
                s[i] = Reachable(i, Draw(0, SearchW - 1), Draw(0, SearchH - 1), Draw(-POWER_MAX, POWER_MAX));
            all.push_back(s);
        }
        Share("random", CountWins(all), randoms);
    }
    if (effort) {
        SolveResult r = Solve(Scripted, SolveOptions(), NULL);
        if (r.won && r.reached)
            printf("solver effort %ld tries to the target score, a win found in %ld tries\n", r.reached, r.plays);
        else
            printf("solver found nothing in %ld tries\n", r.plays);
    }
    if (beam) {
        std::vector<Settings> all = BeamSettings();
        Share("beam", CountWins(all), (int)all.size());
    }
    if (sweepForce >= 0) {
        std::vector<Settings> all;
        for (int p = -POWER_MAX; p <= POWER_MAX; p += 5) {
            Settings s = solution;
            s[sweepForce].power = p;
            all.push_back(s);
        }
        std::vector<long> v = ForAll(all.size(), [&](size_t k) {
            Trial t = Play(all[k], 1, 10000, GIVE_UP);
            return t.victory ? -1 - t.score / 100 : t.score / 100;
        });
        printf("force %d at (%d, %d): the mean rate at each power, * where it wins\n", sweepForce,
               solution[sweepForce].x, solution[sweepForce].y);
        for (size_t k = 0; k < all.size(); k++)
            printf("%4d %3ld %%%s\n", all[k][sweepForce].power, v[k] < 0 ? -1 - v[k] : v[k], v[k] < 0 ? " *" : "");
    }
    if (mapForce >= 0) {
        const int step = 10;
        std::vector<Settings> all;
        int nx = (SearchW + step - 1) / step, ny = (SearchH + step - 1) / step;
        for (int y = 0; y < ny; y++)
            for (int x = 0; x < nx; x++) {
                Settings s = solution;
                s[mapForce] = Reachable(mapForce, x * step + step / 2, y * step + step / 2, mapPower);
                all.push_back(s);
            }
        std::vector<long> v = ForAll(all.size(), [&](size_t k) {
            Trial t = Play(all[k], 1, 10000, GIVE_UP);
            return t.victory ? -1L : t.score / 100;
        });
        printf("force %d at power %d, every %d pixels: the mean rate in tenths of %d %%, * where it wins\n",
               mapForce, mapPower, step, SuccesRate);
        for (int y = 0; y < ny; y++) {
            printf("%4d ", y * step + step / 2);
            for (int x = 0; x < nx; x++) {
                long r = v[(size_t)y * nx + x];
                long tenth = r < 0 ? 0 : r * 10 / (SuccesRate > 0 ? SuccesRate : 1);
                putchar(r < 0 ? '*' : tenth > 9 ? '9' : (int)('0' + tenth));
            }
            putchar('\n');
        }
    }
    EndSearch();
    SDL_Quit();
    return 0;
}
