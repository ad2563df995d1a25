// Platform start-up and shutdown: SDL, the video mode, joystick 0, the
// display backend and upper memory.
#ifndef GP2XBASE_H
#define GP2XBASE_H

#include <SDL.h>

extern SDL_Surface *Screen;
extern SDL_Joystick *Joy;

void InitGP2x();
void DestroyGP2x();

#endif
