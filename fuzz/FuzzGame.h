// What every fuzz target shares: the game brought up once as the tests bring
// it up (dummy SDL drivers, the 320 x 240 x 16 mode, upper memory, the sine
// table), packs of its own below packs/ in the working folder, written with
// the kit's zip writer, and the checks that nothing leaked between inputs.
#ifndef FUZZGAME_H
#define FUZZGAME_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "kit/Files.h"
#include "kit/Picture.h"
#include "kit/Zip.h"

// Once per process. With font set, the game's font sheet is loaded too, so
// that play frames draw their texts. The game's own output goes to
// /dev/null unless PP_FUZZ_VERBOSE is set.
void FuzzStart(bool font);

// Puts the world and the level globals back to their start-up values and
// seeds rand, so that every input runs the same way however often it runs.
void FuzzFreshWorld();

// The upper-memory block table as it stood after FuzzStart; aborts with the
// name of the step if it differs now.
void FuzzCheckBlocks(const char *step);

// The file names below packs/ that this process may use (0, 1 or 2).
const char *FuzzPackName(int which);

// Plays pack `pack` (a name below packs/) from level 1 for at most frames frames on the scripted
// clock, through the game's own MainLoop, and checks everything was freed.
void FuzzPlay(const char *pack, int frames);

// Stops the process with a message where a check failed.
void FuzzFail(const char *what);

#endif
