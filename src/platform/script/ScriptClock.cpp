/*
 * Platform clock and event calls run here on static state, with no real time involved. The
 * scheduling calls append to one queue, PlatformWaitUntil moves the time and the frame number on,
 * and PlatformPollEvent hands out what has fallen due. ScriptReset drops both hooks, so install
 * them after it.
 */
#include "Platform.h"
#include "script/ScriptClock.h"

#include <vector>

struct ScriptEvent {
    int frame;
    SDL_Event ev;
};

static std::vector<ScriptEvent> Queue;
static Uint32 Now;
static int Frame;
static void (*OnFrame)(int);
static void (*OnDelay)(Uint32);

// The clock keeps running forward across resets, as the real one does:
// the game keeps times from earlier loops (the frame-rate report's).
void ScriptReset()
{
    Queue.clear();
    Frame = 0;
    OnFrame = NULL;
    OnDelay = NULL;
}

static void Add(int frame, Uint8 type, int button)
{
    ScriptEvent e;
    e.frame = frame;
    SDL_memset(&e.ev, 0, sizeof(e.ev));
    e.ev.type = type;
    // A quit event carries only its type; its other fields stay zero.
    if (type != SDL_QUIT) {
        e.ev.jbutton.type = type;
        e.ev.jbutton.which = 0;
        e.ev.jbutton.button = (Uint8)button;
        e.ev.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    Queue.push_back(e);
}

void ScriptMouse(int frame, Uint8 type, int x, int y, int button)
{
    ScriptEvent e;
    e.frame = frame;
    SDL_memset(&e.ev, 0, sizeof(e.ev));
    e.ev.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.ev.motion.x = (Uint16)x;
        e.ev.motion.y = (Uint16)y;
    } else {
        e.ev.button.button = (Uint8)button;
        e.ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.ev.button.x = (Uint16)x;
        e.ev.button.y = (Uint16)y;
    }
    Queue.push_back(e);
}

void ScriptPress(int frame, int button) { Add(frame, SDL_JOYBUTTONDOWN, button); }
void ScriptRelease(int frame, int button) { Add(frame, SDL_JOYBUTTONUP, button); }
void ScriptQuit(int frame) { Add(frame, SDL_QUIT, 0); }
int ScriptFrame() { return Frame; }
void ScriptOnFrame(void (*fn)(int)) { OnFrame = fn; }
void ScriptOnDelay(void (*fn)(Uint32)) { OnDelay = fn; }

Uint32 PlatformTicks()
{
    return Now;
}

void PlatformWaitUntil(Uint32 tick)
{
    // The signed difference survives tick wraparound: from 0xFFFFFFF0 to 0x10 it is +32, so time
    // advances. A tick already past leaves the clock alone, but still starts a frame.
    if ((Sint32)(tick - Now) > 0)
        Now = tick;
    Frame++;
    if (OnFrame)
        OnFrame(Frame);
}

void PlatformDelay(Uint32 ms)
{
    if (OnDelay)
        OnDelay(ms);
    // Time passes without a new frame, so no further events fall due.
    Now += ms;
}

// Events of earlier frames that were not taken yet come out too, in order.
int PlatformPollEvent(SDL_Event *ev)
{
    for (size_t i = 0; i < Queue.size(); i++) {
        // Queueing order decides among due events: queued for frames 5 then 3, both polled at
        // frame 5, the first comes out first.
        if (Queue[i].frame <= Frame) {
            *ev = Queue[i].ev;
            Queue.erase(Queue.begin() + i);
            return 1;
        }
    }
    return 0;
}
