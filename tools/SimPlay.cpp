#include "SimPlay.h"
#include "script/ScriptClock.h"

#include <stdio.h>
#include <stdlib.h>

// The play loop's hooks see only what it hands them; the run's own state
// lives here.
static int SimMaxFrames, SimPrint, SimStopAtVictory;
static SimResult Sim;

// A window is judged in step 1 of a frame, before the frame's wait has
// started it on the clock: it belongs to the frame after those counted.
void (*SimWindowHook)(int32_t finished, int32_t launched, int32_t rate);

static void SimWindow(int32_t finished, int32_t launched, int32_t rate)
{
    Sim.windows++;
    if (SimWindowHook)
        SimWindowHook(finished, launched, rate);
    if (SimPrint)
        printf("window %d frame %d finished %d launched %d rate %d\n", Sim.windows, ScriptFrame() + 1,
               finished, launched, rate);
}

static void SimVictory()
{
    Sim.victoryFrame = ScriptFrame() + 1;
    if (SimPrint)
        printf("victory frame %d\n", Sim.victoryFrame);
}

void (*SimFrameHook)();

static void SimFrame()
{
    if (SimFrameHook)
        SimFrameHook();
    Sim.frames = ScriptFrame();
    if (Sim.frames >= SimMaxFrames || (SimStopAtVictory && Sim.victoryFrame))
        bVoteForLove = 0;
}

SimResult SimPlay(Surface *backdrop, Surface *field, int maxFrames, unsigned seed,
                  int print, int stopAtVictory)
{
    Sim = SimResult();
    SimMaxFrames = maxFrames;
    SimPrint = print;
    SimStopAtVictory = stopAtVictory;
    ScriptReset();
    OnWindow = SimWindow;
    OnVictory = SimVictory;
    OnFrame = SimFrame;
    RestartCount = FinishCount = 0;
    // The loop's lines ("Running main loop...", "FPS: ...") are not the
    // simulator's; only the hooks speak.
    QuietLog = 1;
    srandom(seed);
    PlayLevel(backdrop, field);
    QuietLog = 0;
    OnWindow = NULL;
    OnVictory = NULL;
    OnFrame = NULL;
    return Sim;
}
