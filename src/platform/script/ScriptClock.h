// A clock and an event queue driven by a script instead of the machine: the
// clock moves only when the game waits, every wait for the next frame
// starts a new frame, and button events are handed out at the frames they
// were scheduled for. Tests and the simulator link this in place of the
// real clock, so whole menus and levels run with no real waiting.
#ifndef SCRIPTCLOCK_H
#define SCRIPTCLOCK_H

#include "Platform.h"

void ScriptReset();                         // frame 0, nothing queued
void ScriptPress(int frame, int button);    // joystick 0 button (BTN_) press in frame
void ScriptRelease(int frame, int button);
void ScriptQuit(int frame);                 // the quit event in frame
// The mouse in frame, in screen pixels: SDL_MOUSEMOTION to (x, y), or
// SDL_MOUSEBUTTONDOWN / SDL_MOUSEBUTTONUP of button (SDL_BUTTON_) there.
void ScriptMouse(int frame, Uint8 type, int x, int y, int button = 0);
int ScriptFrame();                          // frames started so far
// Called at the start of every frame, before its events are handed out.
void ScriptOnFrame(void (*fn)(int frame));
// Called when the game sleeps (PlatformDelay), before the clock moves on.
void ScriptOnDelay(void (*fn)(Uint32 ms));

#endif
