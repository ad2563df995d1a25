// The browser machine's pieces: the page's half (WebPage.js) and the entry
// points the page calls with its keys and the mouse (WebInput.cpp).
#ifndef WEB_H
#define WEB_H

#include <stdint.h>

// WEB_DATA_DIR, where the page's loader puts the game's pictures, sounds and
// packs, comes from the build (web/CMakeLists.txt).
// Where the player's progress is kept, and how often the game looks whether
// the browser's storage has filled it yet.
#define WEB_STATE_DIR "/state"
#define WEB_STATE_WAIT_MS 10

extern "C" {
// The page: a canvas of the screen's size, and listeners for keys, the
// mouse and a change of the page's size.
void PageInit(int width, int height);
// Shows a frame of RGBA bytes, the screen's size, on the canvas.
void PagePresent(const uint32_t *rgba);
void PageToggleFullscreen();
// Tells the player the game is over.
void PageEnded();
// Makes the state folder at path and starts filling it from the browser's
// storage; PageStateReady answers 1 once that is done (or has failed).
void PageStateOpen(const char *path);
int PageStateReady();
// Copies the state folder out to the browser's storage.
void PageStateWritten();

// A key went down or up: its DOM code and key names, and whether Alt, Shift
// or Ctrl were held. Returns 1 when the game knows the key, so the page
// keeps it from the browser.
int WebKey(const char *code, const char *key, int down, int mods);
// The mouse at (x, y) in the screen's pixels: type 0 moved, 1 a button
// pressed, 2 released (buttons numbered as SDL 1.2 numbers them, the
// wheel's notches as buttons 4 and 5).
void WebMouse(int type, int x, int y, int button);
}

#endif
