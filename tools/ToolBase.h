// What the author tools share: the game started headless, the game's
// folder found, the frame it drew.
#ifndef TOOLBASE_H
#define TOOLBASE_H

#include <stdint.h>
#include <string>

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

// Parses a whole decimal integer (an optional sign, digits only); 0 when
// the text is anything else or does not fit.
int ParseInt(const char *s, int32_t *out);

#endif
