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
#include "Search.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

static void Show(const char *what, const Settings &s, long score)
{
    printf("%s score %ld.%02ld:", what, score / 100, score % 100);
    for (size_t i = 0; i < s.size(); i++)
        printf(" [%d %d %d %d]", (int)i, s[i].x, s[i].y, s[i].power);
    printf("\n");
    fflush(stdout);
}

static int Usage(const char *why)
{
    fprintf(stderr, "pp-solve: %s\n", why);
    fprintf(stderr, "usage: pp-solve PACK LEVEL [--rounds N] [--frames F] [--margin M] [--jobs J] [--no-scan]\n"
                    "                [--vary I]... [--from I X Y POWER]... [--hold place|power] [--powers LO HI]\n");
    return 2;
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage("a pack and a level number are needed");
    int32_t level;
    SolveOptions o;
    std::vector<std::pair<int32_t, Setting>> from;
    if (!ParseInt(argv[2], &level) || level < 1)
        return Usage("LEVEL must be a level number from 1");
    for (int i = 3; i < argc; i++) {
        const char *a = argv[i];
        int32_t v[4];
        auto number = [&](int32_t lo, const char *what) {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], &v[0]) || v[0] < lo)
                return Usage(what);
            i++;
            return 0;
        };
        if (strcmp(a, "--rounds") == 0) {
            if (number(1, "--rounds takes a number from 1"))
                return 2;
            o.rounds = v[0];
        } else if (strcmp(a, "--frames") == 0) {
            if (number(1, "--frames takes a number of frames from 1"))
                return 2;
            o.frames = v[0];
        } else if (strcmp(a, "--margin") == 0) {
            if (number(-100, "--margin takes a number of points"))
                return 2;
            o.margin = v[0];
        } else if (strcmp(a, "--jobs") == 0) {
            if (number(1, "--jobs takes a number from 1"))
                return 2;
            SearchJobs = v[0];
        } else if (strcmp(a, "--vary") == 0) {
            if (number(0, "--vary takes a force index from 0"))
                return 2;
            o.vary.push_back(v[0]);
        } else if (strcmp(a, "--cells") == 0) {
            if (number(1, "--cells takes a number of positions from 1"))
                return 2;
            o.cells = v[0];
        } else if (strcmp(a, "--no-scan") == 0) {
            o.scan = false;
        } else if (strcmp(a, "--hold") == 0 && i + 1 < argc &&
                   (strcmp(argv[i + 1], "place") == 0 || strcmp(argv[i + 1], "power") == 0)) {
            if (strcmp(argv[++i], "place") == 0)
                o.place = false;
            else
                o.power = false;
        } else if (strcmp(a, "--powers") == 0 && i + 2 < argc && ParseInt(argv[i + 1], &v[0]) &&
                   ParseInt(argv[i + 2], &v[1]) && v[0] >= -POWER_MAX && v[0] <= v[1] && v[1] <= POWER_MAX) {
            o.powerLo = v[0];
            o.powerHi = v[1];
            i += 2;
        } else if (strcmp(a, "--from") == 0 && i + 4 < argc && ParseInt(argv[i + 1], &v[0]) &&
                   ParseInt(argv[i + 2], &v[1]) && ParseInt(argv[i + 3], &v[2]) &&
                   ParseInt(argv[i + 4], &v[3]) && v[0] >= 0) {
            from.push_back({ v[0], { v[1], v[2], v[3] } });
            i += 4;
        } else {
            return Usage((std::string("unknown or incomplete option ") + a).c_str());
        }
    }
    if (!o.place && !o.power)
        return Usage("--hold place and --hold power together leave nothing to search");

    if (!HeadlessStart())
        return 1;
    if (!LoadSearch(argv[1], level)) {
        fprintf(stderr, "pp-solve: level %d of %s did not load or has no force\n", level, argv[1]);
        return 1;
    }
    int forces = (int)Scripted.size();
    for (int i : o.vary)
        if (i >= forces) {
            fprintf(stderr, "pp-solve: --vary %d: the level has %s\n", i, Count(forces, "force").c_str());
            EndSearch();
            return 2;
        }
    Settings start = Scripted;
    for (auto &f : from) {
        if (f.first >= forces) {
            fprintf(stderr, "pp-solve: --from %d: the level has %s\n", f.first, Count(forces, "force").c_str());
            EndSearch();
            return 2;
        }
        start[f.first] = Reachable(f.first, f.second.x, f.second.y, f.second.power);
    }

    SolveResult r = Solve(start, o, Show);
    printf("best score %ld.%02ld (rate %d) after %ld tries, %ld frames\n", r.score / 100, r.score % 100,
           SuccesRate, r.plays, r.frames);
    int status = 0;
    if (r.won) {
        printf("won seeds 1-3 by frame %d with:\n", r.won);
        for (size_t i = 0; i < r.winner.size(); i++)
            printf("solution %d %d %d %d\n", (int)i, r.winner[i].x, r.winner[i].y, r.winner[i].power);
    } else {
        printf("found nothing: no setting tried wins seeds 1-3 within 10000 frames\n");
        status = 1;
    }
    EndSearch();
    SDL_Quit();
    return status;
}
