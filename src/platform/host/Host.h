// Pieces of the desktop platform that only the desktop platform uses, and
// the browser machine, which shares its input mapping.
#ifndef HOST_H
#define HOST_H

#include <SDL.h>
#include <stdint.h>

void PlatformToggleFullscreen();
// A pointer position that SDL reports, turned into the game's screen pixels
// (it may then lie off the screen).
void HostPointToScreen(int *x, int *y);

// --- the desktop window (HostScreen.cpp) ------------------------------------

// Notes the player's own presentation settings, before anything is set.
void HostPresentPreInit();
void HostPresentClose();
// The largest whole-number scale of the screen within w x h, at least 1.
int HostScaleFor(int w, int h);

// --- the X11 side of it (HostX11.cpp; does nothing without X11) -------------

int X11Open();          // a connection of our own; 0 when there is none
void X11Close();
int X11HasGpu();        // the server renders OpenGL on a GPU
void X11Find();         // SDL's window, after every change of video mode
// Presents through shared memory from now on; 0 when the server cannot.
int X11StartPresent();
// 0 when it cannot (no shared memory for the window's new size).
int X11Present(const uint16_t *frame);
// Without a window manager: the window over the whole w x h screen, or back.
void X11Cover(int cover, int w, int h);

#endif
