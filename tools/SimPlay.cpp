#include "SimPlay.h"
#include "script/ScriptClock.h"

#include <stdio.h>
#include <stdlib.h>

// The play loop's hooks see only what it hands them; the run's own state
// lives here.
static int SimMaxFrames, SimPrint, SimStopAtVictory;
static SimResult Sim;
static std::string SimLines;   // printed once the loop's own output is let through again

// A window is judged in step 1 of a frame, before the frame's wait has
// started it on the clock: it belongs to the frame after those counted.
void (*SimWindowHook)(int32_t finished, int32_t launched, int32_t rate);

static void SimWindow(int32_t finished, int32_t launched, int32_t rate)
{
    Sim.windows++;
    if (SimWindowHook)
        SimWindowHook(finished, launched, rate);
    if (SimPrint) {
        char line[128];
        snprintf(line, sizeof(line), "window %d frame %d finished %d launched %d rate %d\n",
                 Sim.windows, ScriptFrame() + 1, finished, launched, rate);
        SimLines += line;
    }
}

static void SimVictory()
{
    Sim.victoryFrame = ScriptFrame() + 1;
    if (SimPrint) {
        char line[64];
        snprintf(line, sizeof(line), "victory frame %d\n", Sim.victoryFrame);
        SimLines += line;
    }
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
    SimLines.clear();
    SimMaxFrames = maxFrames;
    SimPrint = print;
    SimStopAtVictory = stopAtVictory;
    ScriptReset();
    OnWindow = SimWindow;
    OnVictory = SimVictory;
    OnFrame = SimFrame;
    RestartCount = FinishCount = 0;
    // The loop's prints ("Running main loop...", "FPS: ...") are not the
    // simulator's; only the hooks speak.
    CaptureStart();
    srandom(seed);
    PlayLevel(backdrop, field);
    CaptureEnd();
    fputs(SimLines.c_str(), stdout);
    OnWindow = NULL;
    OnVictory = NULL;
    OnFrame = NULL;
    return Sim;
}
