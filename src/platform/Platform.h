// What the portable game asks of the machine it runs on. Exactly one
// implementation of each group is linked in, chosen at build time:
//   host/   the desktop: memory window, data folder, input mapping, window
//   soft/   the display backend that draws in software
//   regs/   the display backend that drives the console's blitter registers
//   clock/  the real clock and event queue (tests link a scripted one)
#ifndef PLATFORM_H
#define PLATFORM_H

#include <SDL.h>
#include <stdint.h>

class Surface;
class TVector;

// The console's joystick 0: nineteen buttons, the stick's eight directions
// (diagonals are buttons of their own) first. Every machine hands the game
// its input as presses and releases of these.
enum {
    BTN_UP, BTN_UPLEFT, BTN_LEFT, BTN_DOWNLEFT, BTN_DOWN, BTN_DOWNRIGHT, BTN_RIGHT, BTN_UPRIGHT,
    BTN_START, BTN_SELECT, BTN_L, BTN_R, BTN_A, BTN_B, BTN_X, BTN_Y,
    BTN_VOLUP, BTN_VOLDOWN, BTN_CLICK,
    BUTTONS
};

// --- machine (host/) -------------------------------------------------------

// Called first thing in start-up, before SDL starts: data folder, window hints.
void PlatformPreInit();
// Called between SDL_Init and setting the video mode: the window's scale.
void PlatformBeforeVideo();
// Called right after the video mode is set.
void PlatformVideoReady(SDL_Surface *screen);
// The 32 MB upper-memory window; *fd receives whatever handle backs it.
void *PlatformMapUpperMem(int *fd);
void PlatformUnmapUpperMem(int fd);
// The folder that stands for the console's memory card ("/mnt/sd").
const char *PlatformCardRoot();
// Leaves the game for good: on the console, the menu program replaces us.
void PlatformExitToMenu();
// Shows the SCREEN_W x SCREEN_H RGB565 frame buffer on the real screen.
void PlatformPresent(const uint16_t *frame);
// Turns a raw SDL event into what the loops understand: keyboard and gamepad
// become joystick 0 button presses and releases (BTN_*). Writes up to max
// events to out and returns how many (0: the event is dropped).
int PlatformTranslateEvent(const SDL_Event *in, SDL_Event *out, int max);

// --- clock and events (clock/, or a test's own) ----------------------------

Uint32 PlatformTicks();
// Frame pacing: returns once PlatformTicks() has reached tick.
void PlatformWaitUntil(Uint32 tick);
void PlatformDelay(Uint32 ms);
int PlatformPollEvent(SDL_Event *ev);

// --- display backend (soft/ or regs/) ---------------------------------------
// Rectangles arrive clipped and non-empty; colours are RGB565.

void BackendFill(Surface *t, int x1, int y1, int x2, int y2, int colour);
void BackendCopy(const Surface *s, int sx, int sy, int w, int h, Surface *t, int dx, int dy);
void BackendFlip();
void BackendWait();
void BackendFlush(const Surface *s);

#endif
