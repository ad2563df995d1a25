// The solver's search, shared by pp-solve and pp-grade: one loaded level
// played headless for many force settings, in forks of the loaded level so
// that each setting starts from the same world.
#ifndef SEARCH_H
#define SEARCH_H

#include "SimPlay.h"

#include <functional>
#include <vector>

// Where one force stands (pixels) and its power.
struct Setting {
    int x, y, power;
};
typedef std::vector<Setting> Settings;

// The level being searched, and its forces as the script put them.
extern Surface *SearchBackdrop, *SearchField;
extern int SearchW, SearchH;
extern Settings Scripted;

// Loads the level once for every play that follows; 0 when it does not
// load or has no force.
int LoadSearch(const char *pack, int level);
void EndSearch();

// Kept within what a player can reach from the script's setting: on the
// map, at the script's parity (a force moves two pixels a step), powers in
// -75..75.
Setting Reachable(int force, int x, int y, int power);

struct Trial {
    int victory;    // frame of the victory, 0 for none
    int frames;     // frames played
    long score;     // mean rate of the windows after the first two, in
                    // hundredths of a percent, plus up to 99 for dots that
                    // come near the goal
};

// Plays a setting with a seed for up to frames, ending at the victory.
// With hopeless above 0 the play also ends once three windows after the
// first two average that many points below the level's rate, which no
// later window is likely to make up.
Trial Play(const Settings &s, unsigned seed, int frames, int hopeless);

// Whether the setting wins for seeds 1, 2 and 3 within 10,000 frames, as
// pp-sim plays it: the latest frame of victory, or 0.
int WinsAllSeeds(const Settings &s);

// f(0) ... f(n - 1), computed in up to SearchJobs forks at once.
extern int SearchJobs;
std::vector<long> ForAll(size_t n, const std::function<long(size_t)> &f);

// Counts of the plays and frames this process and its forks ran.
extern long SearchPlays, SearchFrames;

// What the solver may change, and how hard it looks.
struct SolveOptions {
    std::vector<int> vary;       // the forces it moves and turns; empty: all
    bool place = true;           // false: forces stay where they start
    bool power = true;           // false: powers stay as they start
    int powerLo = -POWER_MAX, powerHi = POWER_MAX;
    int rounds = 2;              // passes over the varied forces
    int frames = 1500;           // frames a try is played for (seed 1)
    int margin = 10;             // a score this many points above the rate ends the search
    bool scan = true;            // false: refine around the start only
    int cells = 400;             // the scan's grid holds at most this many positions
};

struct SolveResult {
    Settings best;     // the best setting by score
    long score;
    int won;           // the latest frame of victory over seeds 1-3 of the
                       // setting that won them all, 0 when none did
    Settings winner;   // that setting
    long reached;      // the tries until the first that scored the target, 0 for none
    long plays, frames;   // what the search played in all
};

// Each round scans every varied force over a grid of positions and powers
// with the others held, then refines the best nearby; the search ends once
// the score beats the rate by the margin. The best few settings are then
// played for seeds 1-3. show, when given, hears of every step.
SolveResult Solve(const Settings &from, const SolveOptions &o,
                  void (*show)(const char *what, const Settings &s, long score));

#endif
