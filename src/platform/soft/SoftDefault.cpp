// Linked when the build chose the software backend for the game.
#include "Platform.h"

const DisplayBackend *const GameBackend = &SoftBackend;
