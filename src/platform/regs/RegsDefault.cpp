// Linked when the build chose the register backend for the game.
#include "Platform.h"

const DisplayBackend *const GameBackend = &RegsBackend;
