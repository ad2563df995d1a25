// One loaded level played headless on the scripted clock, as pp-sim plays
// it: the simulator and the solver share this, so a setting the solver finds
// wins in pp-sim alike.
#ifndef SIMPLAY_H
#define SIMPLAY_H

#include "ToolBase.h"

// One loaded level played on the scripted clock: srandom(seed) and the
// success counters cleared just before frame 1, then frames until
// maxFrames, until the level would advance, or (stopAtVictory) until the
// frame of victory. With print set, every judged window and the victory are
// printed as pp-sim prints them.
struct SimResult {
    int frames;        // frames played
    int victoryFrame;  // 0: no victory
    int windows;
};
// Also told of every judged window, when set (the solver scores by it).
extern void (*SimWindowHook)(int32_t finished, int32_t launched, int32_t rate);
// Called at the end of every frame, when set.
extern void (*SimFrameHook)();
SimResult SimPlay(Surface *backdrop, Surface *field, int maxFrames, unsigned seed,
                  int print, int stopAtVictory);

#endif
