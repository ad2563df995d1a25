// What the author tools share: the game started headless, the game's
// folder found, the frame it drew.
#ifndef TOOLBASE_H
#define TOOLBASE_H

#include <stdint.h>
#include <string>
#include <vector>

#include "Main.h"
#include "kit/Picture.h"

// The folder this program was started from, without the trailing slash.
std::string ExeDir();

// The game's data folder (the one holding gfx/), found beside the tools;
// empty when there is none.
std::string FindGameDir();

// SDL with the dummy video driver (unless one is chosen already), the
// SCREEN_W x SCREEN_H x 16 mode the pictures are converted for, upper memory and the
// sine table. No audio device, no music search. 0 when SDL fails.
int HeadlessStart();

// The back buffer the play loop presents (kit/Picture.h writes it out).
const uint16_t *BackBuffer();

// A script's error as the tools report it: "level3.lua:4: ..." where Lua,
// given no chunk name, says "[string "?"]:4: ...", and a call of an unknown
// global that is close to one of the five script functions says which one
// was likely meant.
std::string ScriptError(const char *text, int level);

// The pixel next to pixel `at` (row by row, y * w + x) in direction k (0
// to 3: right, left, down, up), across the edges when the map wraps; -1
// past an edge that does not.
int FieldNeighbour(int at, int k, int w, int h, int wrap);

// The steps, through free space (the colour key), from the nearest of the
// pixels `from` (row by row, y * width + x) to every pixel of the field
// map, across its edges when it wraps; -1 where none leads. The steps go
// to the four neighbours.
std::vector<int> FreeSteps(Surface *field, const std::vector<int> &from, int wrap);

// "1 level", "2 levels": n and the noun, in the plural unless n is 1.
std::string Count(long n, const char *noun);

// Parses a whole decimal integer (an optional sign, digits only); 0 when
// the text is anything else or does not fit.
int ParseInt(const char *s, int32_t *out);

#endif
