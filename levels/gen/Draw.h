// The pictures of a level: the field map the dots move through and the
// backdrop the player sees, both from the level's cells, as 8-bit RGB rows
// from the top.
#ifndef DRAW_H
#define DRAW_H

#include "Level.h"

bool KnownTheme(const std::string &name);
std::vector<uint8_t> DrawField(const Level &level, const std::vector<uint8_t> &cells);
std::vector<uint8_t> DrawBackdrop(const Level &level, const std::vector<uint8_t> &cells);

#endif
