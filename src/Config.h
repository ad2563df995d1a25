// The game's fixed settings, gathered in one place. There is no
// configuration file and no command line: every value the game is built
// with is here, with the reason for it, and each level's own values come
// from its script.
#ifndef CONFIG_H
#define CONFIG_H

/*
** The screen and the frame
*/

// The console's screen, RGB565; a window on the desktop shows it scaled.
#define SCREEN_W 320
#define SCREEN_H 240

// Both loops run one frame per FRAME_MS, paced by busy-waiting.
#define FRAME_MS 17
// The splash picture stands this long at start-up, the closing screen of
// a finished pack this long before the menu returns.
#define SPLASH_MS 1000
#define PACK_DONE_MS 5000

/*
** Play
*/

// Dots launched one a frame: a level's stream, and the menu's demo.
#define LEVEL_DOTS 200
#define MENU_DOTS 250
// A success window is judged once more than this many flights have ended
// (a finish, a crash or a dot lost off the edge each end one) ...
#define WINDOW_FLIGHTS 200
// ... and the first windows after the launches only show the rate.
#define SKIP_WINDOWS 5
// The victory message stands this many frames before the next level.
#define VICTORY_FRAMES 400

// The stick moves the selected force this far each frame, in pixels, so a
// force keeps the parity of where its script put it.
#define STEER_PIXELS 2
// The player sets powers within -POWER_MAX .. POWER_MAX.
#define POWER_MAX 75
// A change of power shows the figure beside the force, and a second after.
#define POWER_SHOWN_FRAMES ((1000 + FRAME_MS - 1) / FRAME_MS)
// The reach of a force a script makes, in pixels.
#define FORCE_RADIUS 100

/*
** Level packs and their scripts
*/

// The installed packs, relative to the game's folder.
#define PACKS_FOLDER "packs"
// A pack's file name opens when it is at most this long: the console's path
// buffer held "packs/", the name and the terminator in 64 bytes.
#define PACK_NAME_MAX 57
// A pack's levels are counted up to this; the number after it marks a pack
// played to its end.
#define PACK_LEVELS_MAX 998
// A level's name keeps this many characters, the terminator included.
#define LEVEL_NAME_SIZE 64

// Packs come from strangers, so a script is bounded in size, in
// instructions, in memory held and allocated, in time, and in the forces it
// adds. The hook that counts and times it runs every SCRIPT_HOOK_EVERY
// instructions; the time is also checked whenever the script's memory
// grows and whenever the compiler asks for more source, so compiling and
// single long instructions (a table's rehash) are bounded too.
#define SCRIPT_MAX_MEMBER (256 * 1024)
#define SCRIPT_MAX_LIVE ((size_t)16 * 1024 * 1024)
#define SCRIPT_MAX_TOTAL ((size_t)256 * 1024 * 1024)
#define SCRIPT_MAX_STEPS 10000000
#define SCRIPT_HOOK_EVERY 1000
#define SCRIPT_MAX_MS 500
// The motion step costs about 63 instructions a dot for each force within
// its reach. With LEVEL_DOTS dots all in reach of SCRIPT_MAX_FORCES forces
// that is 0.8 million instructions a frame: about 4 ms of the console's
// 17 ms frame at 200 MHz. Today's levels have 1 to 6.
#define SCRIPT_MAX_FORCES 64

// A pack's picture is decoded only when upper memory can hold it: once its
// rows are padded, no larger than upper memory's longest free run (the
// 17412 blocks below the frame buffer). A BMP's pixel data must start
// within BMP_MAX_GAP bytes of its headers, bit masks and palette; a PNG
// file is refused beyond PNG_MAX_BYTES, whatever it claims.
#define PICTURE_MAX_BYTES (17412u * 1024u)
#define BMP_MAX_GAP 1024
#define PNG_MAX_BYTES (64u * 1024u * 1024u)

/*
** The pack menu
*/

// Sixteen rows: up to fifteen packs, and QUIT in the last.
#define MENU_SLOTS 16
#define MENU_PACKS 15
// The first row's text line, and the rows' spacing, in pixels.
#define MENU_TOP 24
#define MENU_ROW 12

/*
** Sound
*/

// The mixer's device: 22050 Hz mono, signed 16-bit little-endian (SDL's
// AUDIO_S16LSB), 1024-sample buffers. Music at any other rate or channel
// count is decoded to this by the music stream (MusicStream.cpp).
#define SOUND_RATE 22050
#define SOUND_FORMAT AUDIO_S16LSB
#define SOUND_CHANNELS 1
#define SOUND_SAMPLES 1024
// The volume starts at SOUND_VOLUME and moves in steps of VOLUME_STEP.
#define SOUND_VOLUME 64
#define VOLUME_STEP 8

#endif
