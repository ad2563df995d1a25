// The game: start-up and the outer loop, the pack menu, level loading with
// its scripts, the play loop, and the world of dots and forces.
#include "Main.h"
#include "Config.h"
#include "Font.h"
#include "GP2xBase.h"
#include "GP2xSurface.h"
#include "Music.h"
#include "Platform.h"
#include "Progress.h"
#include "Vector.h"
#include "ZipRWops.h"

#include <ctype.h>
#include <dirent.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unzip.h>

#include <algorithm>
#include <set>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

/*
** ===========================================================================
** Game-flow globals and the controls both loops share
** ===========================================================================
*/

Surface *Splash;
int32_t Volume;
Mix_Chunk *HitSound[6];
Mix_Chunk *VictorySound;
int32_t MainQuit;
int32_t bVoteForLove;
char LoadPack[64];
char LoadPackDir[PATH_MAX] = PACKS_FOLDER;
int32_t ChosenLevel = 1;
int32_t LevelNum = 1;
int32_t QuietLog;

// A log line of the loops or the loader.
static void Say(const char *fmt, ...)
{
    if (QuietLog)
        return;
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
}

static void ApplyVolume()
{
    Mix_Volume(-1, Volume);
    Mix_VolumeMusic(Volume);
}

void VolumeUp()
{
    if (Volume < MIX_MAX_VOLUME)
        Volume += VOLUME_STEP;
    ApplyVolume();
}

void VolumeDown()
{
    if (Volume > 0)
        Volume -= VOLUME_STEP;
    ApplyVolume();
}

// The music player notices the silence on its next turn and picks a new
// track, so this is the next-track control.
void MusicStop()
{
    MusicHalt();
}

/*
** ===========================================================================
** The world: dots, forces and the motion step
** ===========================================================================
*/

std::vector<TDot *> DotList;
std::vector<TForce *> ForceList;
TVector StartLoc;
int32_t StartDir, StartDirRnd, StartSpeed, Wrap;
int32_t RestartCount, FinishCount;

// Free space is the colour key, so a field map drawn over shows the backdrop.
#define FIELD_FREE COLOUR_KEY
#define FIELD_GOAL 0x0000

// A step moves a dot by half its Speed along its heading: the table's
// fraction bits and one more.
#define STEP_SHIFT (TRIG_BITS + 1)
// A crashed dot fades this many steps before it starts again.
#define CRASH_STEPS 10

// One random draw, or two with a spread: the order is part of every result.
// The start speed gains up to half a pixel at random.
void TDot::Restart()
{
    RestartCount++;
    OldLoc = StartLoc;
    Loc = StartLoc;
    Speed = ToWorld(StartSpeed) + (rand() & (WORLD_UNIT / 2 - 1));
    if (StartDirRnd > 0)
        Dir = StartDir + (rand() % StartDirRnd) - StartDirRnd / 2;
    else
        Dir = StartDir;
    CrashTimer = 0;
}

void TDot::Tick(Surface *field)
{
    OldLoc = Loc;
    int32_t a = Dir & ANGLE_MASK;
    Loc.X += (Speed * Cos[a]) >> STEP_SHIFT;
    Loc.Y += (Speed * Sin[a]) >> STEP_SHIFT;

    // Fading after a crash: no walls, no forces, slower every step.
    if (CrashTimer != 0) {
        Speed = (2 * Speed) / 3;
        CrashTimer--;
        if (CrashTimer == 0)
            Restart();
        return;
    }

    int32_t ww = ToWorld(field->GetWidth()), hh = ToWorld(field->GetHeight());
    if (Loc.X < 0 || Loc.Y < 0 || Loc.X >= ww || Loc.Y >= hh) {
        // A map with no area has nowhere to wrap into: the dot is lost.
        if (Wrap != 0 && ww > 0 && hh > 0) {
            while (Loc.X < 0) Loc.X += ww;
            while (Loc.X >= ww) Loc.X -= ww;
            while (Loc.Y < 0) Loc.Y += hh;
            while (Loc.Y >= hh) Loc.Y -= hh;
            OldLoc = Loc;
        } else {
            Restart();
        }
    } else {
        int p = field->GetPixel(ToPixels(Loc));
        if (p == FIELD_GOAL) {
            FinishCount++;
            Restart();
        } else if (p != FIELD_FREE) {
            // Crash sounds take the first free channel of the first three.
            for (int ch = 0; ch < 3; ch++) {
                if (!Mix_Playing(ch)) {
                    int r = rand();
                    Mix_PlayChannelTimed(ch, HitSound[r % 6], 0, -1);
                    break;
                }
            }
            CrashTimer = CRASH_STEPS;
            Dir = rand();
            Speed = Speed / ((rand() % 3) + 1);
        }
    }

    // Every force judges its side against the heading from before the pass,
    // so the order of the forces does not matter.
    int32_t s = Sin[Dir & ANGLE_MASK], c = Cos[Dir & ANGLE_MASK];
    for (size_t i = 0; i < ForceList.size(); i++) {
        TForce *f = ForceList[i];
        TVector v(ToPixels(f->Loc.X - Loc.X), ToPixels(f->Loc.Y - Loc.Y));
        // Most forces are out of reach, and the squared distance shows it
        // without the root: floor(sqrt(n)) >= r exactly when n >= r * r,
        // for every radius whose square fits (46340 is the largest).
        int32_t n = v.VSize2();
        if (f->Radius <= 0 || (f->Radius <= 46340 && n >= f->Radius * f->Radius))
            continue;
        int32_t d = INTsqrt(n);
        if (d >= f->Radius)
            continue;
        int32_t side = v.Y * c - v.X * s;
        int32_t amount = (f->Power * (f->Radius - d)) / f->Radius;
        if (side > 0)
            Dir += amount;
        else
            Dir -= amount;
    }
}

void SpawnDot()
{
    TDot *d = new TDot;
    d->Restart();
    DotList.push_back(d);
}

void CleanupMap()
{
    for (size_t i = 0; i < DotList.size(); i++)
        delete DotList[i];
    DotList.clear();
    for (size_t i = 0; i < ForceList.size(); i++)
        delete ForceList[i];
    ForceList.clear();
}

/*
** ===========================================================================
** Level loading and the level scripts
** ===========================================================================
*/

char LevelName[LEVEL_NAME_SIZE];
int32_t SuccesRate;
LoadError LevelError;

// Kept for the caller, and printed under the line's lead.
static void LoadSays(int code, const char *text)
{
    LevelError.Code = code;
    snprintf(LevelError.Text, sizeof(LevelError.Text), "%s", text);
    Say("%s%s\n", code == LOAD_SCRIPT_ERROR ? "LUA Error: " : "FATAL: ", text);
}

// Packs come from strangers, so a script is bounded (SCRIPT_MAX_*) and may
// not be precompiled.
struct ScriptBudget {
    size_t live, total;
    int32_t steps, forces;
    struct timespec start;
    int late;   // the time ran out where no error could be raised
};
static ScriptBudget *Budget;   // the running script's

static int SetDotStart(lua_State *L)
{
    int32_t x = (int32_t)luaL_checkinteger(L, 1);
    int32_t y = (int32_t)luaL_checkinteger(L, 2);
    int32_t angle = (int32_t)luaL_checkinteger(L, 3);
    int32_t spread = (int32_t)luaL_checkinteger(L, 4);
    int32_t speed = (int32_t)luaL_checkinteger(L, 5);
    StartLoc = ToWorld(TVector(x, y));
    StartDir = DegreesToAngle(angle);
    StartDirRnd = DegreesToAngle(spread);
    StartSpeed = speed;
    return 0;
}

static int SetSucces(lua_State *L)
{
    SuccesRate = (int32_t)luaL_checkinteger(L, 1);
    return 0;
}

static int AddForce(lua_State *L)
{
    int32_t x = (int32_t)luaL_checkinteger(L, 1);
    int32_t y = (int32_t)luaL_checkinteger(L, 2);
    int32_t power = (int32_t)luaL_checkinteger(L, 3);
    if (++Budget->forces > SCRIPT_MAX_FORCES)
        luaL_error(L, "script stopped after %d forces", SCRIPT_MAX_FORCES);
    TForce *f = new TForce;
    f->Loc = ToWorld(TVector(x, y));
    f->Radius = FORCE_RADIUS;
    f->Power = power;
    ForceList.push_back(f);
    return 0;
}

// Longer names are cut to what the buffer holds.
static int SetLevelName(lua_State *L)
{
    size_t len;
    const char *s = luaL_checklstring(L, 1, &len);
    if (len > sizeof(LevelName) - 1)
        len = sizeof(LevelName) - 1;
    memcpy(LevelName, s, len);
    LevelName[len] = 0;
    return 0;
}

static int SetWrap(lua_State *L)
{
    Wrap = (int32_t)luaL_checkinteger(L, 1);
    return 0;
}

static long ElapsedMs(const struct timespec *start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start->tv_sec) * 1000 + (now.tv_nsec - start->tv_nsec) / 1000000;
}

// An allocator cannot raise an error, so once the time is up it refuses
// to grow anything, and the loader reports the time, not the memory.
static void *ScriptAlloc(void *ud, void *ptr, size_t osize, size_t nsize)
{
    ScriptBudget *b = (ScriptBudget *)ud;
    if (nsize == 0) {
        free(ptr);
        b->live -= osize;
        return NULL;
    }
    if (nsize > osize) {
        size_t grow = nsize - osize;
        if (grow > SCRIPT_MAX_LIVE - b->live || grow > SCRIPT_MAX_TOTAL - b->total)
            return NULL;
        if (b->late || ElapsedMs(&b->start) >= SCRIPT_MAX_MS) {
            b->late = 1;
            return NULL;
        }
    }
    void *p = realloc(ptr, nsize);
    if (!p)
        return nsize <= osize ? ptr : NULL;  // a shrink never fails
    if (nsize > osize)
        b->total += nsize - osize;
    b->live = b->live - osize + nsize;
    return p;
}

static void ScriptHook(lua_State *L, lua_Debug *ar)
{
    Budget->steps += SCRIPT_HOOK_EVERY;
    if (Budget->steps >= SCRIPT_MAX_STEPS)
        luaL_error(L, "script stopped after %d instructions", SCRIPT_MAX_STEPS);
    if (ElapsedMs(&Budget->start) >= SCRIPT_MAX_MS)
        luaL_error(L, "script stopped after %d ms", SCRIPT_MAX_MS);
}

static char luaZipReadBuffer[1024];
static int ScriptPending = -1;   // bytes already in the buffer for the next call

// A read error ends the chunk; Lua then reports what it could not compile.
// The compiler asks for source all along, so the time is checked here too.
static const char *lua_ZipReader(lua_State *L, void *data, size_t *size)
{
    int n;
    if (Budget && ElapsedMs(&Budget->start) >= SCRIPT_MAX_MS)
        luaL_error(L, "script stopped after %d ms", SCRIPT_MAX_MS);
    if (ScriptPending >= 0) {
        n = ScriptPending;
        ScriptPending = -1;
    } else {
        n = unzReadCurrentFile((unzFile)data, luaZipReadBuffer, sizeof(luaZipReadBuffer));
    }
    if (n <= 0) {
        *size = 0;
        return NULL;
    }
    *size = (size_t)n;
    return luaZipReadBuffer;
}

// Runs the archive's current member as the level script, once.
static void RunLevelScript(unzFile zip)
{
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, NULL, 0, NULL, 0, NULL, 0) == UNZ_OK &&
        info.uncompressed_size > SCRIPT_MAX_MEMBER) {
        char why[64];
        snprintf(why, sizeof(why), "script is larger than %d bytes", SCRIPT_MAX_MEMBER);
        LoadSays(LOAD_SCRIPT_ERROR, why);
        return;
    }
    // Bytecode is no safety boundary: a crafted chunk can corrupt memory.
    ScriptPending = unzReadCurrentFile(zip, luaZipReadBuffer, sizeof(luaZipReadBuffer));
    if (ScriptPending > 0 && luaZipReadBuffer[0] == LUA_SIGNATURE[0]) {
        LoadSays(LOAD_SCRIPT_ERROR, "precompiled scripts are not accepted");
        ScriptPending = -1;
        return;
    }

    ScriptBudget budget = {};
    clock_gettime(CLOCK_MONOTONIC, &budget.start);
    Budget = &budget;
    lua_State *L = lua_newstate(ScriptAlloc, &budget);
    if (!L) {
        ScriptPending = -1;
        return;
    }
    lua_sethook(L, ScriptHook, LUA_MASKCOUNT, SCRIPT_HOOK_EVERY);

    lua_pushcclosure(L, SetDotStart, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "Start");
    lua_pushcclosure(L, SetSucces, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "Succes");
    lua_pushcclosure(L, AddForce, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "Force");
    lua_pushcclosure(L, SetLevelName, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "LevelName");
    lua_pushcclosure(L, SetWrap, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "Wrap");

    int err = lua_load(L, lua_ZipReader, zip, NULL);
    if (err == 0)
        err = lua_pcall(L, 0, 0, 0);
    if (err != 0) {
        char late[64];
        const char *msg = lua_tolstring(L, 1, NULL);
        if (budget.late) {
            snprintf(late, sizeof(late), "script stopped after %d ms", SCRIPT_MAX_MS);
            msg = late;
        }
        LoadSays(LOAD_SCRIPT_ERROR, msg ? msg : "(no message)");
        lua_settop(L, -2);
    }
    lua_close(L);
    Budget = NULL;
    ScriptPending = -1;
}

int LoadPackLevel(const char *path, int32_t level, Surface **backdrop, Surface **field)
{
    char name[32];

    Wrap = 0;
    LevelError.Code = LOAD_OK;
    LevelError.Text[0] = 0;
    const char *kind;
    unzFile zip = OpenZipFile(path, &kind);
    if (!zip) {
        if (kind) {
            char why[sizeof(LevelError.Text)];
            snprintf(why, sizeof(why), "Not a pack: %.200s is %s", path, kind);
            LoadSays(LOAD_NOT_A_FILE, why);
        } else {
            LevelError.Code = LOAD_NO_PACK;
        }
        return 0;
    }

    snprintf(name, sizeof(name), "level%ib.bmp", level);
    SDL_RWops *rw = RWopsFromZip(zip, name);
    if (!rw) {
        LoadSays(LOAD_NO_BACKDROP, "Couldn't find levelXb image!");
        unzClose(zip);
        return 0;
    }
    *backdrop = new Surface(rw, QuietLog);

    snprintf(name, sizeof(name), "level%if.bmp", level);
    rw = RWopsFromZip(zip, name);
    if (!rw) {
        LoadSays(LOAD_NO_FIELD, "Couldn't find levelXf image!");
        delete *backdrop;
        unzClose(zip);
        return 0;
    }
    *field = new Surface(rw, QuietLog);

    snprintf(name, sizeof(name), "level%i.lua", level);
    if (unzLocateFile(zip, name, 2) < 0 || unzOpenCurrentFile(zip) < 0) {
        LoadSays(LOAD_NO_SCRIPT, "Couldn't find levelX.lua!");
        delete *backdrop;
        delete *field;
        unzClose(zip);
        return 0;
    }
    RunLevelScript(zip);
    unzClose(zip);
    return 1;
}

// LoadPackDir/LoadPack; 0 when the name is too long to open.
static int PackPath(char *path, size_t size)
{
    return strlen(LoadPack) <= PACK_NAME_MAX &&
           snprintf(path, size, "%s/%s", LoadPackDir, LoadPack) < (int)size;
}

int LoadLevel(Surface **backdrop, Surface **field)
{
    char path[PATH_MAX];

    // A name cut to fit would open some other file.
    if (!PackPath(path, sizeof(path))) {
        char why[96];
        snprintf(why, sizeof(why), "Pack file name too long: %s", LoadPack);
        Wrap = 0;
        LoadSays(LOAD_LONG_NAME, why);
        return 0;
    }
    if (LoadPackLevel(path, LevelNum, backdrop, field))
        return 1;
    if (LevelError.Code == LOAD_NO_BACKDROP && LevelNum > 1)
        LevelNum = PACK_DONE;
    return 0;
}

/*
** ===========================================================================
** The play loop
** ===========================================================================
*/

TForce *Selected;
int32_t SpawnLeft, SkipWindows, Rate, VictoryTime, ReloadLevel, HelpShown;
uint32_t HeldButtons;
void (*OnWindow)(int32_t finished, int32_t launched, int32_t rate);
void (*OnVictory)();
void (*OnFrame)();

static int32_t FPSCount, FPS;
static Uint32 FPSTick;

// The last frame's view map (TViewMap), where the pointer's clicks land.
static TViewMap Shown = { TVector(0, 0), 256 };

static TViewMap PlainMap(TVector view)
{
    TViewMap m = { TVector(-view.X, -view.Y), 256 };
    return m;
}

static TVector MapPoint(const TViewMap &m, TVector p)
{
    if (m.Zoom == 256)
        return TVector(m.Off.X + p.X, m.Off.Y + p.Y);
    return TVector(m.Off.X + p.X * 256 / m.Zoom, m.Off.Y + p.Y * 256 / m.Zoom);
}

static TVector LevelToScreen(TVector p)
{
    return MapPoint(Shown, p);
}

static TVector ScreenToLevel(TVector s)
{
    return TVector(((s.X - Shown.Off.X) * Shown.Zoom) >> 8, ((s.Y - Shown.Off.Y) * Shown.Zoom) >> 8);
}

// HeldButtons keeps a bit for every held stick direction and power button.
#define HELD(b) (1u << (b))
#define HELD_UP (HELD(BTN_UP) | HELD(BTN_UPLEFT) | HELD(BTN_UPRIGHT))
#define HELD_DOWN (HELD(BTN_DOWN) | HELD(BTN_DOWNLEFT) | HELD(BTN_DOWNRIGHT))
#define HELD_LEFT (HELD(BTN_LEFT) | HELD(BTN_UPLEFT) | HELD(BTN_DOWNLEFT))
#define HELD_RIGHT (HELD(BTN_RIGHT) | HELD(BTN_UPRIGHT) | HELD(BTN_DOWNRIGHT))
#define HELD_POWERUP HELD(BTN_Y)
#define HELD_POWERDOWN HELD(BTN_B)
#define HELD_OVERVIEW HELD(BTN_OVERVIEW)
#define HELD_KEPT (HELD_UP | HELD_DOWN | HELD_LEFT | HELD_RIGHT | HELD_POWERUP | HELD_POWERDOWN | HELD_OVERVIEW)

// The bit a button keeps while held; 0 for buttons that act once.
static uint32_t HeldBit(int button)
{
    return button < ALL_BUTTONS ? HELD(button) & HELD_KEPT : 0;
}

// The held bits pressed since the last steering: a key tapped quicker than
// a frame is released before the steering sees it, and still acts once.
static uint32_t TappedButtons;

static void SelectForce(int step)
{
    size_t n = ForceList.size();
    for (size_t i = 0; i < n; i++) {
        if (ForceList[i] == Selected) {
            Selected = ForceList[(i + n + step) % n];
            return;
        }
    }
}

static void PlayPress(int button)
{
    if (HeldBit(button)) {
        HeldButtons |= HeldBit(button);
        TappedButtons |= HeldBit(button);
        return;
    }
    switch (button) {
    case BTN_START: bVoteForLove = 0; break;
    case BTN_BACK:
        if (HelpShown)
            HelpShown = 0;
        else
            bVoteForLove = 0;
        break;
    case BTN_HELP: HelpShown = !HelpShown; break;
    case BTN_SELECT: ReloadLevel = 1; bVoteForLove = 0; break;
    case BTN_L: case BTN_A: SelectForce(-1); break;
    case BTN_R: case BTN_X: SelectForce(1); break;
    case BTN_VOLUP: VolumeUp(); break;
    case BTN_VOLDOWN: VolumeDown(); break;
    case BTN_CLICK: MusicStop(); break;
    }
}

// The force whose icon lies under screen pixel at, the nearest of several.
static TForce *ForceAt(TVector at)
{
    TForce *best = NULL;
    int32_t bestDist = 0;
    for (size_t i = 0; i < ForceList.size(); i++) {
        if (!ForceList[i])
            continue;
        TVector c = LevelToScreen(ToPixels(ForceList[i]->Loc));
        TVector d(at.X - c.X, at.Y - c.Y);
        if (abs(d.X) > ICON_SIZE / 2 || abs(d.Y) > ICON_SIZE / 2)
            continue;
        if (!best || d.VSize2() < bestDist) {
            best = ForceList[i];
            bestDist = d.VSize2();
        }
    }
    return best;
}

int32_t PowerShown;

// A change, or a try past the limits, shows the power for a while.
static void ChangePower(int step)
{
    if (!Selected)
        return;
    PowerShown = POWER_SHOWN_FRAMES;
    if (step > 0 && Selected->Power < POWER_MAX)
        Selected->Power++;
    if (step < 0 && Selected->Power > -POWER_MAX)
        Selected->Power--;
}

TVector PointerAt;
int32_t PointerHeld;
// Where the pointer took the selected force, from its centre in screen
// pixels: it is steered by that point, so taking it by its edge does not
// move it. Nothing for a press away from every force.
static TVector Grab;

// A click selects the force under it, and holding the button steers; the
// wheel turns the power a step a notch. While the help stands, a click
// only takes it away.
static void PlayMouse(const SDL_Event &ev)
{
    if (ev.type == SDL_MOUSEMOTION) {
        PointerAt = TVector(ev.motion.x, ev.motion.y);
        return;
    }
    PointerAt = TVector(ev.button.x, ev.button.y);
    int down = ev.type == SDL_MOUSEBUTTONDOWN;
    switch (ev.button.button) {
    case SDL_BUTTON_LEFT:
        if (down && HelpShown) {
            HelpShown = 0;
        } else if (down) {
            TForce *f = ForceAt(PointerAt);
            Grab = TVector(0, 0);
            if (f) {
                Selected = f;
                TVector c = LevelToScreen(ToPixels(f->Loc));
                Grab = TVector(PointerAt.X - c.X, PointerAt.Y - c.Y);
            }
            PointerHeld = 1;
        } else {
            PointerHeld = 0;
        }
        break;
    case SDL_BUTTON_WHEELUP:
        if (down)
            ChangePower(1);
        break;
    case SDL_BUTTON_WHEELDOWN:
        if (down)
            ChangePower(-1);
        break;
    }
}

static void PlayEvents()
{
    SDL_Event ev;
    while (PlatformPollEvent(&ev)) {
        switch (ev.type) {
        case SDL_JOYBUTTONDOWN:
            PlayPress(ev.jbutton.button);
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            PlayMouse(ev);
            break;
        case SDL_JOYBUTTONUP:
            HeldButtons &= ~HeldBit(ev.jbutton.button);
            break;
        case SDL_QUIT:
            bVoteForLove = 0;
            MainQuit = 1;
            break;
        }
    }
}

// One axis of the mouse's steering: a stick's step towards the pointer,
// none once it is nearer than a step, so the force never jumps to it and
// keeps the parity of its position.
static int32_t Towards(int32_t from, int32_t to)
{
    return to - from >= STEER_PIXELS ? 1 : from - to >= STEER_PIXELS ? -1 : 0;
}

static void Steer()
{
    uint32_t held = HeldButtons | TappedButtons;
    TappedButtons = 0;
    if (!Selected)
        return;
    const int32_t step = ToWorld(STEER_PIXELS);
    if (held & (HELD_UP | HELD_DOWN | HELD_LEFT | HELD_RIGHT)) {
        if (held & HELD_UP) Selected->Loc.Y -= step;
        if (held & HELD_DOWN) Selected->Loc.Y += step;
        if (held & HELD_LEFT) Selected->Loc.X -= step;
        if (held & HELD_RIGHT) Selected->Loc.X += step;
    } else if (PointerHeld) {
        TVector at = ToPixels(Selected->Loc), to = ScreenToLevel(TVector(PointerAt.X - Grab.X, PointerAt.Y - Grab.Y));
        Selected->Loc.X += Towards(at.X, to.X) * step;
        Selected->Loc.Y += Towards(at.Y, to.Y) * step;
    }
    if (held & HELD_POWERUP) ChangePower(1);
    if (held & HELD_POWERDOWN) ChangePower(-1);
}

void StepDots(Surface *field)
{
    for (size_t i = 0; i < DotList.size(); i++)
        if (DotList[i])
            DotList[i]->Tick(field);
}

void DrawBackground(Surface *s, TVector at)
{
    s->Draw(at, TVector(SCREEN_W, SCREEN_H), TVector(0, 0), NULL);
}

// Flying dots orange, crashing ones red; a scar is a random shade of that red.
#define DOT_COLOUR 0xFD90
#define CRASH_COLOUR 0xF800

static void DrawDotsAt(Surface *screen, Surface *backdrop, const TViewMap &m)
{
    for (size_t i = 0; i < DotList.size(); i++) {
        TDot *d = DotList[i];
        if (!d)
            continue;
        TVector l = ToPixels(d->Loc), o = ToPixels(d->OldLoc);
        TVector sl = MapPoint(m, l), so = MapPoint(m, o);
        if (d->CrashTimer == 0) {
            screen->DrawLine(sl, so, DOT_COLOUR);
        } else {
            screen->DrawLine(sl, so, CRASH_COLOUR);
            if (backdrop)
                backdrop->DrawLine(l, o, (int)(((unsigned)rand() << 8) & CRASH_COLOUR));
        }
    }
}

void DrawDots(Surface *screen, Surface *backdrop, TVector view)
{
    DrawDotsAt(screen, backdrop, PlainMap(view));
}

int ViewOffset(int32_t centre, int32_t size, int32_t screen)
{
    int v = centre - screen / 2;
    if (v < 0)
        v = 0;
    if (v > size - screen)
        v = size - screen;
    return v;
}

TVector PlayView(const Surface *backdrop)
{
    TVector sel = Selected ? ToPixels(Selected->Loc) : TVector(0, 0);
    return TVector(ViewOffset(sel.X, backdrop->GetWidth(), SCREEN_W),
                   ViewOffset(sel.Y, backdrop->GetHeight(), SCREEN_H));
}

int ForceIcon(const TForce *f)
{
    return f->Power > 0 ? ICON_PULL : f->Power < 0 ? ICON_PUSH : ICON_IDLE;
}

static void DrawForcesAt(const TViewMap &m)
{
    for (size_t i = 0; i < ForceList.size(); i++) {
        TForce *f = ForceList[i];
        if (f)
            Font->DrawIcon(MapPoint(m, ToPixels(f->Loc)), ForceIcon(f));
    }
    if (Selected)
        Font->DrawIcon(MapPoint(m, ToPixels(Selected->Loc)), ICON_SELECTED);
}

void DrawForces(TVector view)
{
    DrawForcesAt(PlainMap(view));
}

/*
** The overview: the whole level scaled down to the screen, with the start
** point, the goal's outline and the forces, while the stream flows on.
*/

#define GOAL_EDGE_COLOUR 0x07E0   // bright green

TViewMap OverviewMap(const Surface *backdrop)
{
    int32_t w = backdrop->GetWidth(), h = backdrop->GetHeight();
    int32_t zx = (w * 256 + SCREEN_W - 1) / SCREEN_W, zy = (h * 256 + SCREEN_H - 1) / SCREEN_H;
    TViewMap m;
    m.Zoom = std::max(256, std::max(zx, zy));
    m.Off = TVector((SCREEN_W - w * 256 / m.Zoom) / 2, (SCREEN_H - h * 256 / m.Zoom) / 2);
    return m;
}

// Each screen pixel takes the backdrop pixel it stands for; the rest is
// black. The CPU draws it: the blitter does not scale.
static void DrawScaledBackdrop(Surface *screen, const Surface *backdrop, const TViewMap &m)
{
    static int32_t column[SCREEN_W];
    int dw = backdrop->GetWidth() * 256 / m.Zoom, dh = backdrop->GetHeight() * 256 / m.Zoom;
    for (int x = 0; x < dw; x++)
        column[x] = (x * m.Zoom) >> 8;
    for (int y = 0; y < SCREEN_H; y++) {
        uint16_t *row = screen->Pixels + y * screen->Width;
        int sy = y - m.Off.Y;
        memset(row, 0, SCREEN_W * sizeof(uint16_t));
        if (sy < 0 || sy >= dh)
            continue;
        const uint16_t *src = backdrop->Pixels + ((sy * m.Zoom) >> 8) * backdrop->Width;
        for (int x = 0; x < dw; x++)
            row[m.Off.X + x] = src[column[x]];
    }
}

// The goal's outline at the overview's scale, screen pixels found once a
// level: the cells that hold a goal pixel of the field map and touch one
// that does not.
static std::vector<int32_t> GoalEdge;
static int GoalEdgeFound;

static void FindGoalEdge(const Surface *field, const TViewMap &m)
{
    std::vector<uint8_t> goal(SCREEN_W * SCREEN_H, 0);
    for (int y = 0; y < field->GetHeight(); y++)
        for (int x = 0; x < field->GetWidth(); x++) {
            if (field->GetPixel(TVector(x, y)) != FIELD_GOAL)
                continue;
            TVector s = MapPoint(m, TVector(x, y));
            if (s.X >= 0 && s.Y >= 0 && s.X < SCREEN_W && s.Y < SCREEN_H)
                goal[s.Y * SCREEN_W + s.X] = 1;
        }
    GoalEdge.clear();
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            if (!goal[y * SCREEN_W + x])
                continue;
            int inner = x > 0 && y > 0 && x < SCREEN_W - 1 && y < SCREEN_H - 1 && goal[y * SCREEN_W + x - 1] &&
                        goal[y * SCREEN_W + x + 1] && goal[(y - 1) * SCREEN_W + x] && goal[(y + 1) * SCREEN_W + x];
            if (!inner)
                GoalEdge.push_back(y * SCREEN_W + x);
        }
    GoalEdgeFound = 1;
}

// The CPU's part of an overview frame: the scaled backdrop, the goal's
// outline and the dots (which scar the backdrop as in any frame).
static void DrawOverview(Surface *screen, Surface *backdrop, const Surface *field, const TViewMap &m)
{
    if (!GoalEdgeFound)
        FindGoalEdge(field, m);
    DrawScaledBackdrop(screen, backdrop, m);
    for (size_t i = 0; i < GoalEdge.size(); i++)
        screen->Pixels[GoalEdge[i]] = GOAL_EDGE_COLOUR;
    DrawDotsAt(screen, backdrop, m);
}

void DrawPowerReadout()
{
    if (PowerShown == 0 || !Selected)
        return;
    char text[16];
    snprintf(text, sizeof(text), Selected->Power > 0 ? "+%d" : "%d", (int)Selected->Power);
    int w = 8 * (int)strlen(text);
    TVector c = LevelToScreen(ToPixels(Selected->Loc));
    int x = c.X + ICON_SIZE / 2 + 2, y = c.Y - 4;
    if (x + w > SCREEN_W)
        x = c.X - ICON_SIZE / 2 - 2 - w;
    x = x < 0 ? 0 : x > SCREEN_W - w ? SCREEN_W - w : x;
    y = y < 8 ? 8 : y > SCREEN_H - 8 ? SCREEN_H - 8 : y;
    Font->DrawText(TVector(x, y), text, 0);
}

void DrawPlayTexts()
{
    const int mid = SCREEN_W / 2;
    if (VictoryTime != 0) {
        int style = (VictoryTime >> 3) & 1;   // blinks every 8 frames
        Font->DrawCenterText(TVector(mid, 100), "GREAT JOB", style);
        Font->DrawCenterText(TVector(mid, 116), "YOU REACHED YOUR GOAL", style);
    }
    if (SpawnLeft != 0)
        Font->DrawCenterText(TVector(mid, 100), LevelName, 0);

    char hud[32];
    snprintf(hud, sizeof(hud), "%i%%/%i%%", Rate, SuccesRate);
    Font->DrawCenterText(TVector(mid, 0), hud, Rate < SuccesRate / 2 ? 1 : 0);
}

#define HELP_LEFT 4          // the box's margin at the screen's sides
#define HELP_KEYS 15         // the keys' column, in characters from the labels'

static const char *const ControlNames[CONTROLS] = {
    "MOVE", "SELECT FORCE", "POWER", "STEER", "OVERVIEW", "RESTART", "MENU",
    "CHOOSE", "PICK LEVEL", "VOLUME", "NEXT TRACK", "FULLSCREEN", "HELP",
};

void DrawHelp(Surface *screen)
{
    int rows = 0;
    for (int c = 0; c < CONTROLS; c++)
        rows += PlatformControlKeys(c) != NULL;
    int h = 24 + rows * MENU_ROW + 4, top = (SCREEN_H - h) / 2;
    // Corners are inclusive.
    screen->DrawBox(TVector(HELP_LEFT, top), TVector(SCREEN_W - 1 - HELP_LEFT, top + h - 1), HELP_EDGE);
    screen->DrawBox(TVector(HELP_LEFT + 1, top + 1), TVector(SCREEN_W - 2 - HELP_LEFT, top + h - 2), HELP_BOX);
    Font->DrawCenterText(TVector(SCREEN_W / 2, top + 8), "CONTROLS", 1);
    int y = top + 24;
    for (int c = 0; c < CONTROLS; c++) {
        const char *keys = PlatformControlKeys(c);
        if (!keys)
            continue;
        Font->DrawText(TVector(HELP_LEFT + 8, y), ControlNames[c], 1);
        Font->DrawText(TVector(HELP_LEFT + 8 + 8 * HELP_KEYS, y), keys, 0);
        y += MENU_ROW;
    }
}

// The frame rate, reported once a second by the menu and the play loop.
static void CountFrame()
{
    FPSCount++;
    Uint32 now = PlatformTicks();
    if (now > FPSTick) {
        FPS = FPSCount;
        FPSCount = 0;
        FPSTick = now + 1000;
        Say("FPS: %i\n", FPS);
    }
}

// Step 1 of a frame: a launch while the budget lasts, then a success
// window judged whenever enough flights have ended.
static void LaunchOrJudge()
{
    if (SpawnLeft > 0) {
        SpawnDot();
        SpawnLeft--;
        if (SpawnLeft == 0)
            SkipWindows = SKIP_WINDOWS;
    } else if (RestartCount > WINDOW_FLIGHTS) {
        Rate = FinishCount * 100 / RestartCount;
        if (OnWindow)
            OnWindow(FinishCount, RestartCount, Rate);
        RestartCount = 0;
        FinishCount = 0;
        if (SkipWindows != 0) {
            SkipWindows--;
        } else if (Rate >= SuccesRate && VictoryTime == 0) {
            Mix_PlayChannelTimed(-1, VictorySound, 0, -1);
            VictoryTime = 1;
            if (OnVictory)
                OnVictory();
        }
    }
}

void PlayLevel(Surface *backdrop, Surface *field)
{
    // A level without forces is played without a selection.
    Selected = ForceList.empty() ? NULL : ForceList[0];
    Surface screen;
    Uint32 FrameTick = PlatformTicks();
    bVoteForLove = 1;
    Say("Running main loop...\n");
    Shown = PlainMap(PlayView(backdrop));
    GoalEdgeFound = 0;
    ReloadLevel = 0;
    Rate = 0;
    VictoryTime = 0;
    HeldButtons = 0;
    TappedButtons = 0;
    HelpShown = 0;
    PointerHeld = 0;
    PowerShown = 0;
    SpawnLeft = LEVEL_DOTS;

    while (bVoteForLove) {
        LaunchOrJudge();

        PlatformWaitUntil(FrameTick + FRAME_MS);
        FrameTick = PlatformTicks();

        PlayEvents();
        Steer();
        StepDots(field);

        // The blitter copies the backdrop while the music player takes its
        // turn; the CPU draws the dots once it is done, and writes them back
        // from its cache before the blitter draws the icons and texts. The
        // overview is the CPU's alone until the icons.
        int overview = (HeldButtons & HELD_OVERVIEW) != 0;
        TVector view = PlayView(backdrop);
        Shown = overview ? OverviewMap(backdrop) : PlainMap(view);
        if (!overview)
            DrawBackground(backdrop, view);
        MusicPlayerCycle();
        screen.WaitForBlitFinish();
        if (overview)
            DrawOverview(&screen, backdrop, field, Shown);
        else
            DrawDots(&screen, backdrop, view);
        screen.Flush();
        if (Font) {
            if (overview)
                Font->DrawIcon(MapPoint(Shown, ToPixels(StartLoc)), ICON_START);
            DrawForcesAt(Shown);
            DrawPowerReadout();
            DrawPlayTexts();
            if (HelpShown)
                DrawHelp(&screen);
        }
        if (PowerShown > 0)
            PowerShown--;

        if (VictoryTime != 0)
            VictoryTime++;
        if (VictoryTime > VICTORY_FRAMES) {
            bVoteForLove = 0;
            LevelNum++;
            ReloadLevel = 1;
        }

        screen.Flip();
        CountFrame();
        if (OnFrame)
            OnFrame();
    }
}

// A level is won once its victory came, whether the player then waits for
// the next level, leaves or restarts.
void MainLoop()
{
    LevelNum = ChosenLevel;
    ChosenLevel = 1;
    char path[PATH_MAX];
    TPackLevels levels;
    if (PackPath(path, sizeof(path)))
        ReadPackLevels(path, &levels);
    for (;;) {
        Surface *backdrop, *field;
        if (!LoadLevel(&backdrop, &field))
            return;
        int32_t played = LevelNum;
        PlayLevel(backdrop, field);
        if (VictoryTime != 0)
            RecordWin(LoadPack, &levels, played);
        delete backdrop;
        delete field;
        CleanupMap();
        // A quit wins over the restart or the next level the same frame
        // asked for: the player closed the game once, and it ends.
        if (!ReloadLevel || MainQuit)
            return;
    }
}

/*
** ===========================================================================
** The pack menu
** ===========================================================================
*/

char *PackNames[MENU_SLOTS];
char *PackFiles[MENU_PACKS];
char *PackDirs[MENU_PACKS];
TPackLevels PackLevels[MENU_PACKS];
int32_t PackStart[MENU_PACKS];
int32_t PackCount, Cursor, DemoLeft;

static int IsPackName(const char *name)
{
    return strstr(name, ".zip") || strstr(name, ".ZIP") || strstr(name, ".Zip");
}

struct TPackEntry {
    std::string File, Dir;
};

// Adds the packs of folder dir whose names are not taken yet. Only regular
// files and links to them are taken: a FIFO, a device or a folder named
// like a pack is left out with a line.
static void ListPacks(const char *dir, std::vector<TPackEntry> *list, std::set<std::string> *taken)
{
    DIR *d = opendir(dir);
    if (!d)
        return;
    struct dirent *e;
    while ((e = readdir(d)) != NULL) {
        if (e->d_name[0] == '.' || !IsPackName(e->d_name))
            continue;
        std::string path = std::string(dir) + "/" + e->d_name;
        struct stat st;
        const char *kind = stat(path.c_str(), &st) != 0 ? "not there" : NotAFile(st.st_mode);
        if (kind) {
            Say("Not a pack: %s is %s\n", path.c_str(), kind);
            continue;
        }
        if (!taken->insert(e->d_name).second)
            continue;
        list->push_back({ e->d_name, dir });
    }
    closedir(d);
}

// Names without regard to case; names that differ in case alone keep one
// order all the same.
static bool PackOrder(const TPackEntry &a, const TPackEntry &b)
{
    int c = strcasecmp(a.File.c_str(), b.File.c_str());
    return c != 0 ? c < 0 : a.File < b.File;
}

// Fills the slots with the first packs in name order, from the player's own
// folder and the installed one; a name in both is the player's pack. A
// folder gives its files in no useful order, so the order is the names'.
static int ScanPacks(char **names, char **files, char **dirs)
{
    std::vector<TPackEntry> list;
    std::set<std::string> taken;
    const char *mine = PlatformPlayerPacks();
    if (mine)
        ListPacks(mine, &list, &taken);
    ListPacks(PACKS_FOLDER, &list, &taken);
    std::sort(list.begin(), list.end(), PackOrder);

    int count = 0;
    for (; count < (int)list.size() && count < MENU_PACKS; count++) {
        char *shown = newstr(list[count].File.c_str());
        char *dot = strchr(shown, '.');
        if (dot)
            *dot = 0;
        for (char *p = shown; *p; p++)
            *p = (char)toupper((unsigned char)*p);
        names[count] = shown;
        files[count] = newstr(list[count].File.c_str());
        dirs[count] = newstr(list[count].Dir.c_str());
    }
    return count;
}

// The levels of every listed pack, and where choosing it would start.
static void ReadMenuProgress()
{
    for (int i = 0; i < PackCount; i++) {
        std::string path = std::string(PackDirs[i]) + "/" + PackFiles[i];
        ReadPackLevels(path.c_str(), &PackLevels[i]);
        PackStart[i] = FirstLevelToPlay(PackFiles[i], &PackLevels[i]);
    }
}

// The cursor's pack row adds the levels won and, when more than one level
// is reached, the level a choice starts at, with arrows towards the other
// reached ones.
void MenuRowText(int slot, char *out, size_t size)
{
    snprintf(out, size, "%s", PackNames[slot]);
    if (slot != Cursor || slot >= PackCount || PackLevels[slot].Count() == 0)
        return;
    const char *file = PackFiles[slot];
    const TPackLevels *levels = &PackLevels[slot];
    int32_t start = PackStart[slot];
    size_t n = strlen(out);
    n += snprintf(out + n, size - n, "   %d/%d", LevelsWon(file, levels), levels->Count());
    int lower = NextReachedLevel(file, levels, start, -1) != start;
    int higher = NextReachedLevel(file, levels, start, 1) != start;
    if ((lower || higher) && n < size)
        snprintf(out + n, size - n, "   %c LEVEL %d %c", lower ? '<' : ' ', start, higher ? '>' : ' ');
}

// "F1 HELP" in the title's row, at its right end: the one place that covers
// neither the title nor a slot's row.
static void DrawHelpHint()
{
    const char *keys = PlatformControlKeys(CONTROL_HELP);
    if (!keys)
        return;
    char hint[32];
    int n = (int)strcspn(keys, " ");
    snprintf(hint, sizeof(hint), "%.*s HELP", n < 20 ? n : 20, keys);
    Font->DrawText(TVector(SCREEN_W - 8 * (int)strlen(hint), 0), hint, 0);
}

// The filled slot whose row's text (and a little around it) holds screen
// pixel at; -1 for none.
static int SlotAt(TVector at)
{
    int slot = (at.Y - MENU_TOP + (MENU_ROW - 8) / 2) / MENU_ROW;
    if (at.Y < MENU_TOP - (MENU_ROW - 8) / 2 || slot >= MENU_SLOTS || !PackNames[slot])
        return -1;
    char row[128];
    MenuRowText(slot, row, sizeof(row));
    int half = 4 * (int)strlen(row) + 8;
    return abs(at.X - SCREEN_W / 2) <= half ? slot : -1;
}

// Ends the menu with the slot chosen; an empty slot (no packs found) offers
// nothing to choose.
static void ChooseSlot(int slot)
{
    if (slot == MENU_SLOTS - 1) {
        LoadPack[0] = 0;
        bVoteForLove = 0;
    } else if (slot < PackCount) {
        if (strlen(PackFiles[slot]) >= sizeof(LoadPack) || strlen(PackDirs[slot]) >= sizeof(LoadPackDir)) {
            Say("FATAL: Pack file name too long: %s\n", PackFiles[slot]);
            return;
        }
        strcpy(LoadPack, PackFiles[slot]);
        strcpy(LoadPackDir, PackDirs[slot]);
        ChosenLevel = PackStart[slot];
        bVoteForLove = 0;
    }
}

void MenuLoop()
{
    Surface *MenuField = new Surface(SCREEN_W, SCREEN_H);
    Surface screen;
    MenuField->Fill(COLOUR_KEY);
    MenuField->WaitForBlitFinish();   // the dots read it from the first frame

    Uint32 FrameTick = PlatformTicks();
    bVoteForLove = 1;
    Say("Running menu loop...\n");

    // The demo: a fan from the top left corner, bent by a pull that follows
    // the cursor's row at the middle of the screen.
    StartLoc = TVector(0, 0);
    StartDir = DegreesToAngle(30);
    StartDirRnd = DegreesToAngle(10);
    StartSpeed = 9;
    TForce *force = new TForce;
    force->Loc = ToWorld(TVector(SCREEN_W / 2, MENU_TOP));
    force->Radius = 120;
    force->Power = 50;
    ForceList.push_back(force);

    memset(PackNames, 0, sizeof(PackNames));
    memset(PackFiles, 0, sizeof(PackFiles));
    memset(PackDirs, 0, sizeof(PackDirs));
    PackCount = ScanPacks(PackNames, PackFiles, PackDirs);
    ReadMenuProgress();
    PackNames[MENU_SLOTS - 1] = (char *)"QUIT";
    DemoLeft = MENU_DOTS;
    Cursor = 0;
    HelpShown = 0;

    while (bVoteForLove) {
        if (DemoLeft > 0) {
            SpawnDot();
            DemoLeft--;
        }

        PlatformWaitUntil(FrameTick + FRAME_MS);
        FrameTick = PlatformTicks();

        SDL_Event ev;
        while (PlatformPollEvent(&ev)) {
            if (ev.type == SDL_QUIT) {
                bVoteForLove = 0;
                MainQuit = 1;
                continue;
            }
            // The pointer over a row moves the cursor there, a click chooses
            // it; while the help stands, a click only takes it away.
            if (ev.type == SDL_MOUSEMOTION || ev.type == SDL_MOUSEBUTTONDOWN) {
                int button = ev.type == SDL_MOUSEBUTTONDOWN;
                int click = button && ev.button.button == SDL_BUTTON_LEFT;
                TVector at = button ? TVector(ev.button.x, ev.button.y) : TVector(ev.motion.x, ev.motion.y);
                int slot = HelpShown ? -1 : SlotAt(at);
                if (slot >= 0)
                    Cursor = slot;
                if (click && HelpShown)
                    HelpShown = 0;
                else if (click && slot >= 0)
                    ChooseSlot(slot);
                continue;
            }
            if (ev.type != SDL_JOYBUTTONDOWN)
                continue;
            switch (ev.jbutton.button) {
            case BTN_UP:
                do Cursor = (Cursor + MENU_SLOTS - 1) % MENU_SLOTS; while (!PackNames[Cursor]);
                break;
            case BTN_DOWN:
                do Cursor = (Cursor + 1) % MENU_SLOTS; while (!PackNames[Cursor]);
                break;
            case BTN_LEFT: case BTN_L:
                if (Cursor < PackCount)
                    PackStart[Cursor] = NextReachedLevel(PackFiles[Cursor], &PackLevels[Cursor], PackStart[Cursor], -1);
                break;
            case BTN_RIGHT: case BTN_R:
                if (Cursor < PackCount)
                    PackStart[Cursor] = NextReachedLevel(PackFiles[Cursor], &PackLevels[Cursor], PackStart[Cursor], 1);
                break;
            case BTN_START: case BTN_GO: case BTN_A: case BTN_B: case BTN_X: case BTN_Y:
                ChooseSlot(Cursor);
                break;
            case BTN_BACK:
                if (HelpShown)
                    HelpShown = 0;
                else
                    Cursor = MENU_SLOTS - 1;
                break;
            case BTN_HELP: HelpShown = !HelpShown; break;
            case BTN_VOLUP: VolumeUp(); break;
            case BTN_VOLDOWN: VolumeDown(); break;
            case BTN_CLICK: MusicStop(); break;
            }
        }

        ForceList[0]->Loc.Y = ToWorld(MENU_TOP + Cursor * MENU_ROW);
        StepDots(MenuField);

        if (Splash)
            DrawBackground(Splash, TVector(0, 0));
        MusicPlayerCycle();
        screen.WaitForBlitFinish();
        DrawDots(&screen, NULL, TVector(0, 0));

        if (Font) {
            Font->DrawCenterText(TVector(SCREEN_W / 2, 0), "PARTICLEPILGRIM", 0);
            for (int i = 0; i < MENU_SLOTS; i++) {
                if (!PackNames[i])
                    continue;
                char row[128];
                MenuRowText(i, row, sizeof(row));
                Font->DrawCenterText(TVector(SCREEN_W / 2, MENU_TOP + MENU_ROW * i), row, i == Cursor ? 1 : 0);
            }
            DrawHelpHint();
            if (HelpShown)
                DrawHelp(&screen);
        }
        screen.Flip();
    }

    for (int i = 0; i < PackCount; i++) {
        free(PackNames[i]);
        free(PackFiles[i]);
        free(PackDirs[i]);
        PackNames[i] = PackFiles[i] = PackDirs[i] = NULL;
        PackLevels[i].Prints.clear();
    }
    PackCount = 0;
    CleanupMap();
    delete MenuField;
}

/*
** ===========================================================================
** Start-up, the outer loop and shutdown
** ===========================================================================
*/

static void ShowPackFinished()
{
    Surface screen;
    if (Splash)
        DrawBackground(Splash, TVector(0, 0));
    if (Font) {
        Font->DrawCenterText(TVector(SCREEN_W / 2, 0), "PARTICLEPILGRIM", 0);
        Font->DrawCenterText(TVector(SCREEN_W / 2, 110), "YOU FINISHED ALL", 1);
        Font->DrawCenterText(TVector(SCREEN_W / 2, 120), "LEVELS IN THIS PACK", 1);
    }
    screen.Flip();
    screen.WaitForBlitFinish();
    PlatformDelay(PACK_DONE_MS);
    LevelNum = 0;
}

// The menu and the packs, alternating until the player quits.
void OuterLoop()
{
    MainQuit = 0;
    while (!MainQuit) {
        MenuLoop();
        if (LoadPack[0] == 0 || MainQuit)
            MainQuit = 1;
        else
            MainLoop();
        if (LevelNum == PACK_DONE)
            ShowPackFinished();
    }
}

// Half brightness, for the splash picture's use as a background: each
// RGB565 field halved, the mask clearing what it received from its neighbour.
void DarkenSurface(Surface *s)
{
    for (int x = 0; x < s->GetWidth(); x++)
        for (int y = 0; y < s->GetHeight(); y++) {
            TVector p(x, y);
            s->SetPixel(p, (s->GetPixel(p) >> 1) & 0x7BEF);
        }
}

void ShowSplash()
{
    Splash = new Surface(SPLASH_PICTURE);
    DrawBackground(Splash, TVector(0, 0));
    Splash->Flip();
    Splash->WaitForBlitFinish();
    PlatformDelay(SPLASH_MS);
    LoadSinCosTable();
    DarkenSurface(Splash);
}

static Mix_Chunk *LoadSound(const char *path)
{
    return Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
}

// The audio device, the volume and the seven sound effects. Nothing is
// tested: a sound that did not load stays silent.
void InitSounds()
{
    Mix_OpenAudio(SOUND_RATE, SOUND_FORMAT, SOUND_CHANNELS, SOUND_SAMPLES);
    Volume = SOUND_VOLUME;
    ApplyVolume();

    char name[32];
    for (int i = 0; i < 6; i++) {
        snprintf(name, sizeof(name), "sfx/hit (%d).wav", i + 1);
        HitSound[i] = LoadSound(name);
    }
    VictorySound = LoadSound("sfx/succes.wav");
}

// The music goes first: it plays through the device closed here.
void DestroySounds()
{
    CleanMusicPlayer();
    for (int i = 0; i < 6; i++)
        Mix_FreeChunk(HitSound[i]);
    Mix_FreeChunk(VictorySound);
    Mix_CloseAudio();
}

#ifndef PP_NO_ENTRY

int main(int argc, char **argv)
{
    InitGP2x();
    srandom((unsigned)time(NULL));
    printf("Start...\n");
    InitFont();

    ShowSplash();
    InitSounds();
    InitProgress();
    OuterLoop();
    DestroySounds();
    DestroyFont();
    DestroyGP2x();
    return 0;
}
#endif
