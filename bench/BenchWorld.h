// What the benchmarks share: the game started as start-up starts it (dummy
// SDL drivers, upper memory, font, sounds), a level to play, and one play
// frame composed two ways: by the game's own calls, and with SDL 1.2's
// blitter in place of ours.
#ifndef BENCHWORLD_H
#define BENCHWORLD_H

#include <SDL.h>
#include <string>
#include <vector>

#include "GP2xSurface.h"

// Starts SDL, upper memory, the font and the sounds; picks the level.
// Returns 0 when the game cannot start here.
int BenchStart();
void BenchStop();

// The level the frames are measured on: a shipped level whose dots reach
// its forces and fly on the screen (the most forces, then the most dots on
// the screen), or, while none is shipped, one made here (BenchLevelText).
extern std::string BenchPackDir;    // working folder holding packs/
extern std::string BenchPackFile;   // the pack's file name inside packs/
extern int BenchLevel;
std::string BenchLevelText();

// Levels to time the loading of: "level" (the frames' level), the same in a
// pack that stores its members uncompressed ("level_stored"), the same with
// PNG pictures stored in the pack ("level_png"), and the first shipped
// level ("shipped") when the frames' level is not a shipped one, else the
// shipped level with the largest pictures ("largest"), in the same three
// forms; each with its two pictures as loose files.
struct LoadCase {
    std::string name;
    std::string dir, file;   // working folder holding packs/, pack file name
    int level;
    std::string backdrop, field;
};
extern std::vector<LoadCase> LoadCases;
int BenchLoadFrom(const LoadCase &c, Surface **backdrop, Surface **field);

// Loads the level as the game does, with stdout silenced; 0 on failure.
int BenchLoadLevel(Surface **backdrop, Surface **field);
// Loads the level, launches its 200 dots and steps them until they spread.
int BenchReadyLevel(Surface **backdrop, Surface **field);
// The share of force tests that find a flying dot within the force's reach;
// the dots whose line lies on the screen at view.
double BenchInReach();
int BenchOnScreen(TVector view);
// Plays the level in the real play loop on the scripted clock from seed 1,
// never won and with its lines silenced, calling onFrame after every frame
// until onFrame clears bVoteForLove. 0 when the level does not load.
int BenchPlayLevel(void (*onFrame)());

// Runs fn with the game's log lines sent nowhere.
void BenchQuiet(void (*fn)(void *), void *data);

// One frame of play after the dots have all been launched, composed by the
// game's own calls in PlayLevel's order; the parts are separate so that the
// instruction counter can take them one by one.
struct FrameParts {
    Surface *backdrop, *field;
    Surface screen;
    TVector view;
};
void FrameMotion(FrameParts *f);      // every dot's Tick, and the view
void FrameBackdrop(FrameParts *f);    // the backdrop into the back buffer
void FrameMusic(FrameParts *f);
void FrameDots(FrameParts *f);        // lines and scars, then the flush
void FrameHud(FrameParts *f);         // force icons, texts and the rate
void FrameFlip(FrameParts *f);
void OurFrame(FrameParts *f);

// Between the two calls the same frame's parts draw with SDL_BlitSurface
// for every copy, on SDL surfaces over the same pixels: the backdrop and the
// glyphs keyed, the flip plain. The SDL backend is put in use, and the
// build's own again at the close.
void SdlFrameOpen(FrameParts *f);
void SdlFrameClose();

// An RGB565 software surface holding a copy of a game surface's pixels.
SDL_Surface *SdlCopyOf(const Surface *s);
// An RGB565 software surface over a game surface's own pixels.
SDL_Surface *SdlOver(uint16_t *pixels, int w, int h);

#endif
