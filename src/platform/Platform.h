// What the portable game asks of the machine it runs on, chosen at build
// time:
//   host/   the desktop: memory window, data folder, input mapping, window
//   console/ the console itself: upper memory and its MMU module, the
//            card, its joystick, its menu program (CMake's PP_MACHINE)
//   soft/   the display backend that draws in software
//   regs/   the display backend that drives the console's blitter registers
//   clock/  the real clock and event queue (tests link a scripted one)
// One machine and one clock are linked. Display backends are tables: the
// build links the one it chose for the game, and may link others beside
// it for tests to compare.
#ifndef PLATFORM_H
#define PLATFORM_H

#include <SDL.h>
#include <stdint.h>

class Surface;
class TVector;

// The console's joystick 0: nineteen buttons, the stick's eight directions
// (diagonals are buttons of their own) first. Every machine hands the game
// its input as presses and releases of these, and of the few buttons after
// them that a machine with more keys may have too. A machine with a mouse
// also hands on its motion and buttons, in the screen's pixels.
enum {
    BTN_UP, BTN_UPLEFT, BTN_LEFT, BTN_DOWNLEFT, BTN_DOWN, BTN_DOWNRIGHT, BTN_RIGHT, BTN_UPRIGHT,
    BTN_START, BTN_SELECT, BTN_L, BTN_R, BTN_A, BTN_B, BTN_X, BTN_Y,
    BTN_VOLUP, BTN_VOLDOWN, BTN_CLICK,
    BUTTONS,
    BTN_GO = BUTTONS,   // choose in the menu; nothing in a level
    BTN_BACK,           // a level back to the menu, the menu's cursor to QUIT
    BTN_HELP,           // the controls shown over the game, or hidden again
    BTN_OVERVIEW,       // held: the whole level on the screen
    ALL_BUTTONS
};

// What the player can do, as the help lists it.
enum {
    CONTROL_MOVE, CONTROL_SELECT, CONTROL_POWER, CONTROL_STEER, CONTROL_OVERVIEW,
    CONTROL_RESTART, CONTROL_MENU, CONTROL_CHOOSE, CONTROL_LEVEL, CONTROL_VOLUME,
    CONTROL_MUSIC, CONTROL_FULLSCREEN, CONTROL_HELP,
    CONTROLS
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
// The player's own packs folder, listed together with the installed packs
// folder (a pack in both is the player's); NULL when there is none.
const char *PlatformPlayerPacks();
// The folder that keeps the player's progress between runs, made when it is
// missing; NULL when this machine keeps nothing.
const char *PlatformStateDir();
// A file of the state folder has just been written and renamed into place:
// a machine whose storage must be told to keep it does so here.
void PlatformStateWritten();
// Leaves the game for good: on the console, the menu program replaces us.
void PlatformExitToMenu();
// Shows the SCREEN_W x SCREEN_H RGB565 frame buffer on the real screen.
void PlatformPresent(const uint16_t *frame);
// Turns a raw SDL event into what the loops understand: keyboard and gamepad
// become joystick 0 button presses and releases (BTN_*). Writes up to max
// events to out and returns how many (0: the event is dropped).
int PlatformTranslateEvent(const SDL_Event *in, SDL_Event *out, int max);
// The keys (or buttons) that do a CONTROL_ on this machine, as the font
// draws them, the first being the one to name when there is room for one
// only; NULL when the machine has none for it.
const char *PlatformControlKeys(int control);

// --- clock and events (clock/, or a test's own) ----------------------------

Uint32 PlatformTicks();
// Frame pacing: returns once PlatformTicks() has reached tick.
void PlatformWaitUntil(Uint32 tick);
void PlatformDelay(Uint32 ms);
int PlatformPollEvent(SDL_Event *ev);

// --- display backend (soft/ or regs/) ---------------------------------------

// The blitter-drawn operations of the surfaces. Rectangles arrive clipped
// and non-empty; colours are RGB565.
struct DisplayBackend {
    void (*Init)();      // maps and starts what it drives (InitGP2xSurface)
    void (*Destroy)();
    // A solid rectangle x1..x2 x y1..y2, both ends included.
    void (*Fill)(Surface *t, int x1, int y1, int x2, int y2, int colour);
    // A w x h copy that leaves the target alone where the source holds the key.
    void (*Copy)(const Surface *s, int sx, int sy, int w, int h, Surface *t, int dx, int dy);
    // The back buffer onto the screen: on the console through its frame
    // buffer, in software straight to PlatformPresent.
    void (*Flip)();
    // Returns once everything started has been carried out.
    void (*Wait)();
    // Writes back what the CPU drew into s, before the blitter reads it.
    void (*Flush)(const Surface *s);
};

extern const DisplayBackend SoftBackend;    // soft/: the CPU, at once
extern const DisplayBackend RegsBackend;    // regs/: the console's blitter

// The build's choice for the game (CMake's PP_BACKEND): defined by the
// chosen folder's *Default.cpp, which is linked for it alone.
extern const DisplayBackend *const GameBackend;
// The backend the surfaces draw through: start-up (InitGP2xSurface) sets
// it to GameBackend; tests set it to any table linked.
extern const DisplayBackend *Backend;

#endif
