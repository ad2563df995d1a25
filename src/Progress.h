// The levels the player has won, pack by pack, kept between runs in one
// small text file in the machine's state folder.
//
// A pack is known by its file name, a level by its number and a fingerprint
// of its three members (their CRCs and sizes as the archive lists them). A
// level whose members changed counts as not won and the others keep what
// was won, so an author's fix to one level costs the player that level only.
#ifndef PROGRESS_H
#define PROGRESS_H

#include <stdint.h>
#include <vector>

// The file in the state folder, and the first line that marks it as ours.
#define PROGRESS_FILE "progress.txt"
#define PROGRESS_HEADER "particlepilgrim progress 1"

// What a pack holds, as progress sees it: levels 1 .. Prints.size() have a
// backdrop (the pack ends at the first level without one), each with the
// fingerprint of its members.
struct TPackLevels {
    std::vector<uint32_t> Prints;
    int32_t Count() const { return (int32_t)Prints.size(); }
};

// Reads the state file, once, as the game starts; on a machine without a
// state folder, wins are kept for the run only. Before it, as in the tools,
// nothing is kept.
void InitProgress();
// Forgets every win and keeps none from now on, as before InitProgress.
void ResetProgress();

// The levels of the pack at path; none when it is no readable archive.
void ReadPackLevels(const char *path, TPackLevels *levels);

// Whether the pack called file has won level (1 ..) with its present members.
int LevelWon(const char *file, const TPackLevels *levels, int32_t level);
// How many of its levels are won.
int32_t LevelsWon(const char *file, const TPackLevels *levels);
// Level 1, every won level and every level after a won one are reached.
int LevelReached(const char *file, const TPackLevels *levels, int32_t level);
// Where a choice of the pack starts: its first level not won, or level 1
// when all are.
int32_t FirstLevelToPlay(const char *file, const TPackLevels *levels);
// The next reached level after from (step 1) or before it (step -1); from
// when there is none.
int32_t NextReachedLevel(const char *file, const TPackLevels *levels, int32_t from, int step);

// Keeps level as won and writes the state file.
void RecordWin(const char *file, const TPackLevels *levels, int32_t level);

#endif
