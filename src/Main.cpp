// The game: start-up and the outer loop, the pack menu, level loading with
// its scripts, the play loop, and the world of dots and forces.
#include "Main.h"
#include "Font.h"
#include "GP2xBase.h"
#include "GP2xSurface.h"
#include "Music.h"
#include "Platform.h"
#include "Vector.h"
#include "ZipRWops.h"

#include <ctype.h>
#include <dirent.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unzip.h>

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

enum {
    BTN_UP, BTN_UPLEFT, BTN_LEFT, BTN_DOWNLEFT, BTN_DOWN, BTN_DOWNRIGHT, BTN_RIGHT, BTN_UPRIGHT,
    BTN_START, BTN_SELECT, BTN_L, BTN_R, BTN_A, BTN_B, BTN_X, BTN_Y,
    BTN_VOLUP, BTN_VOLDOWN, BTN_CLICK
};

static void ApplyVolume()
{
    Mix_Volume(-1, Volume);
    Mix_VolumeMusic(Volume);
}

void VolumeUp()
{
    if (Volume <= 127)
        Volume += 8;
    ApplyVolume();
}

void VolumeDown()
{
    if (Volume > 0)
        Volume -= 8;
    ApplyVolume();
}

// The music player notices the silence on its next turn and picks a new
// track, so this is the next-track control.
void MusicStop()
{
    Mix_HaltMusic();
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

#define FIELD_FREE 0xF81F
#define FIELD_GOAL 0x0000

// One random draw, or two with a spread: the order is part of every result.
void TDot::Restart()
{
    RestartCount++;
    OldLoc = StartLoc;
    Loc = StartLoc;
    Speed = StartSpeed * 8192 + (rand() & 4095);
    if (StartDirRnd > 0)
        Dir = StartDir + (rand() % StartDirRnd) - StartDirRnd / 2;
    else
        Dir = StartDir;
    CrashTimer = 0;
}

void TDot::Tick(Surface *field)
{
    OldLoc = Loc;
    int32_t a = Dir & 4095;
    Loc.X += (Speed * Cos[a]) >> 13;
    Loc.Y += (Speed * Sin[a]) >> 13;

    // Fading after a crash: no walls, no forces, slower every step.
    if (CrashTimer != 0) {
        Speed = (2 * Speed) / 3;
        CrashTimer--;
        if (CrashTimer == 0)
            Restart();
        return;
    }

    int32_t w = field->GetWidth(), h = field->GetHeight();
    int32_t ww = w * 8192, hh = h * 8192;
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
        int p = field->GetPixel(TVector(Loc.X >> 13, Loc.Y >> 13));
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
            CrashTimer = 10;
            Dir = rand();
            Speed = Speed / ((rand() % 3) + 1);
        }
    }

    // Every force judges its side against the heading from before the pass,
    // so the order of the forces does not matter.
    int32_t s = Sin[Dir & 4095], c = Cos[Dir & 4095];
    for (size_t i = 0; i < ForceList.size(); i++) {
        TForce *f = ForceList[i];
        TVector v((f->Loc.X - Loc.X) >> 13, (f->Loc.Y - Loc.Y) >> 13);
        // Most forces are out of reach, and the squared distance shows it
        // without the root: floor(sqrt(n)) >= r exactly when n >= r * r.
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

char LevelName[64];
int32_t SuccesRate;
LoadError LevelError;

// Kept for the caller, and printed under the line's lead.
static void LoadSays(int code, const char *text)
{
    LevelError.Code = code;
    snprintf(LevelError.Text, sizeof(LevelError.Text), "%s", text);
    Say("%s%s\n", code == LOAD_SCRIPT_ERROR ? "LUA Error: " : "FATAL: ", text);
}

static int SetDotStart(lua_State *L)
{
    int32_t x = (int32_t)luaL_checkinteger(L, 1);
    int32_t y = (int32_t)luaL_checkinteger(L, 2);
    int32_t angle = (int32_t)luaL_checkinteger(L, 3);
    int32_t spread = (int32_t)luaL_checkinteger(L, 4);
    int32_t speed = (int32_t)luaL_checkinteger(L, 5);
    StartLoc = TVector(x * 8192, y * 8192);
    StartDir = angle * 4096 / 360;
    StartDirRnd = spread * 4096 / 360;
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
    TForce *f = new TForce;
    f->Loc = TVector(x * 8192, y * 8192);
    f->Radius = 100;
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

// Packs come from strangers, so a script is bounded in instructions, in
// memory held and allocated, and in time, and may not be precompiled.
#define SCRIPT_MAX_MEMBER (256 * 1024)
#define SCRIPT_MAX_LIVE ((size_t)16 * 1024 * 1024)
#define SCRIPT_MAX_TOTAL ((size_t)256 * 1024 * 1024)
#define SCRIPT_MAX_STEPS 10000000
#define SCRIPT_HOOK_EVERY 1000
#define SCRIPT_MAX_MS 500

struct ScriptBudget {
    size_t live, total;
    int32_t steps;
    struct timespec start;
};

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
    }
    void *p = realloc(ptr, nsize);
    if (!p)
        return nsize <= osize ? ptr : NULL;  // a shrink never fails
    if (nsize > osize)
        b->total += nsize - osize;
    b->live = b->live - osize + nsize;
    return p;
}

static long ElapsedMs(const struct timespec *start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start->tv_sec) * 1000 + (now.tv_nsec - start->tv_nsec) / 1000000;
}

static ScriptBudget *Budget;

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
static const char *lua_ZipReader(lua_State *L, void *data, size_t *size)
{
    int n;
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
        const char *msg = lua_tolstring(L, 1, NULL);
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
    unzFile zip = unzOpen(path);
    if (!zip) {
        LevelError.Code = LOAD_NO_PACK;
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

int LoadLevel(Surface **backdrop, Surface **field)
{
    char path[64];

    // A name cut to fit would open some other file.
    if (snprintf(path, sizeof(path), "packs/%s", LoadPack) >= (int)sizeof(path)) {
        char why[96];
        snprintf(why, sizeof(why), "Pack file name too long: %s", LoadPack);
        Wrap = 0;
        LoadSays(LOAD_LONG_NAME, why);
        return 0;
    }
    if (LoadPackLevel(path, LevelNum, backdrop, field))
        return 1;
    if (LevelError.Code == LOAD_NO_BACKDROP && LevelNum > 1)
        LevelNum = 999;
    return 0;
}

/*
** ===========================================================================
** The play loop
** ===========================================================================
*/

TForce *Selected;
int32_t SpawnLeft, SkipWindows, Rate, VictoryTime, ReloadLevel;
uint32_t HeldButtons;
void (*OnWindow)(int32_t finished, int32_t launched, int32_t rate);
void (*OnVictory)();
void (*OnFrame)();

static int32_t FPSCount, FPS;
static Uint32 FPSTick;

// The bit each held button keeps in HeldButtons; 0 for buttons not held.
static const uint32_t HeldBit[19] = {
    0x001, 0x010, 0x004, 0x040, 0x002, 0x080, 0x008, 0x020,
    0, 0, 0, 0, 0, 0x200, 0, 0x100, 0, 0, 0
};

#define HELD_UP 0x31
#define HELD_DOWN 0xC2
#define HELD_LEFT 0x54
#define HELD_RIGHT 0xA8
#define HELD_POWERUP 0x100
#define HELD_POWERDOWN 0x200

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
    if (button < 19 && HeldBit[button]) {
        HeldButtons |= HeldBit[button];
        return;
    }
    switch (button) {
    case BTN_START: bVoteForLove = 0; break;
    case BTN_SELECT: ReloadLevel = 1; bVoteForLove = 0; break;
    case BTN_L: case BTN_A: SelectForce(-1); break;
    case BTN_R: case BTN_X: SelectForce(1); break;
    case BTN_VOLUP: VolumeUp(); break;
    case BTN_VOLDOWN: VolumeDown(); break;
    case BTN_CLICK: MusicStop(); break;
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
        case SDL_JOYBUTTONUP:
            if (ev.jbutton.button < 19)
                HeldButtons &= ~HeldBit[ev.jbutton.button];
            break;
        case SDL_QUIT:
            bVoteForLove = 0;
            MainQuit = 1;
            break;
        }
    }
}

static void Steer()
{
    if (!Selected)
        return;
    if (HeldButtons & HELD_UP) Selected->Loc.Y -= 0x4000;
    if (HeldButtons & HELD_DOWN) Selected->Loc.Y += 0x4000;
    if (HeldButtons & HELD_LEFT) Selected->Loc.X -= 0x4000;
    if (HeldButtons & HELD_RIGHT) Selected->Loc.X += 0x4000;
    if ((HeldButtons & HELD_POWERUP) && Selected->Power <= 74) Selected->Power++;
    if ((HeldButtons & HELD_POWERDOWN) && Selected->Power > -75) Selected->Power--;
}

static void StepDots(Surface *field)
{
    for (size_t i = 0; i < DotList.size(); i++)
        if (DotList[i])
            DotList[i]->Tick(field);
}

static inline TVector ToPixels(TVector w)
{
    return TVector(w.X >> 13, w.Y >> 13);
}

// Flying dots in orange; crashing ones in red, and they scar the backdrop.
static void DrawDots(Surface *screen, Surface *backdrop, int vx, int vy)
{
    for (size_t i = 0; i < DotList.size(); i++) {
        TDot *d = DotList[i];
        if (!d)
            continue;
        TVector l = ToPixels(d->Loc), o = ToPixels(d->OldLoc);
        TVector sl(l.X - vx, l.Y - vy), so(o.X - vx, o.Y - vy);
        if (d->CrashTimer == 0) {
            screen->DrawLine(sl, so, 0xFD90);
        } else {
            screen->DrawLine(sl, so, 0xF800);
            if (backdrop)
                backdrop->DrawLine(l, o, (int)(((unsigned)rand() << 8) & 0xF800));
        }
    }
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

void PlayLevel(Surface *backdrop, Surface *field)
{
    // A level without forces is played without a selection.
    Selected = ForceList.empty() ? NULL : ForceList[0];
    Surface screen;
    Uint32 FrameTick = PlatformTicks();
    bVoteForLove = 1;
    Say("Running main loop...\n");
    ReloadLevel = 0;
    Rate = 0;
    VictoryTime = 0;
    HeldButtons = 0;
    SpawnLeft = 200;

    while (bVoteForLove) {
        if (SpawnLeft > 0) {
            SpawnDot();
            SpawnLeft--;
            if (SpawnLeft == 0)
                SkipWindows = 5;
        } else if (RestartCount > 200) {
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

        PlatformWaitUntil(FrameTick + 17);
        FrameTick = PlatformTicks();

        PlayEvents();
        Steer();
        StepDots(field);

        TVector sel = Selected ? ToPixels(Selected->Loc) : TVector(0, 0);
        int vx = ViewOffset(sel.X, backdrop->GetWidth(), 320);
        int vy = ViewOffset(sel.Y, backdrop->GetHeight(), 240);

        backdrop->Draw(TVector(vx, vy), TVector(320, 240), TVector(0, 0), NULL);
        MusicPlayerCycle();
        screen.WaitForBlitFinish();
        DrawDots(&screen, backdrop, vx, vy);
        screen.Flush();

        if (Font) {
            for (size_t i = 0; i < ForceList.size(); i++) {
                TForce *f = ForceList[i];
                if (!f)
                    continue;
                TVector p = ToPixels(f->Loc);
                int icon = f->Power > 0 ? 1 : f->Power < 0 ? 0 : 2;
                Font->DrawIcon(TVector(p.X - vx, p.Y - vy), icon);
            }
            if (Selected)
                Font->DrawIcon(TVector(sel.X - vx, sel.Y - vy), 4);

            if (VictoryTime != 0) {
                int style = (VictoryTime >> 3) & 1;
                Font->DrawCenterText(TVector(160, 100), "GREAT JOB", style);
                Font->DrawCenterText(TVector(160, 116), "YOU REACHED YOUR GOAL", style);
            }
            if (SpawnLeft != 0)
                Font->DrawCenterText(TVector(160, 100), LevelName, 0);

            char hud[32];
            snprintf(hud, sizeof(hud), "%i%%/%i%%", Rate, SuccesRate);
            Font->DrawCenterText(TVector(160, 0), hud, Rate < SuccesRate / 2 ? 1 : 0);
        }
        if (VictoryTime != 0)
            VictoryTime++;

        if (VictoryTime > 400) {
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

void MainLoop()
{
    LevelNum = 1;
    for (;;) {
        Surface *backdrop, *field;
        if (!LoadLevel(&backdrop, &field))
            return;
        PlayLevel(backdrop, field);
        delete backdrop;
        delete field;
        CleanupMap();
        if (!ReloadLevel)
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
int32_t PackCount, Cursor, DemoLeft;

static int IsPackName(const char *name)
{
    return strstr(name, ".zip") || strstr(name, ".ZIP") || strstr(name, ".Zip");
}

// Fills the slots from the packs folder in the order it lists them.
static int ScanPacks(char **names, char **files)
{
    int count = 0;
    DIR *dir = opendir("packs");
    if (!dir)
        return 0;
    struct dirent *e;
    while ((e = readdir(dir)) != NULL) {
        if (count >= MENU_PACKS || e->d_name[0] == '.' || !IsPackName(e->d_name))
            continue;
        char *shown = newstr(e->d_name);
        char *dot = strchr(shown, '.');
        if (dot)
            *dot = 0;
        for (char *p = shown; *p; p++)
            *p = (char)toupper((unsigned char)*p);
        names[count] = shown;
        files[count] = newstr(e->d_name);
        count++;
    }
    closedir(dir);
    return count;
}

void MenuLoop()
{
    Surface *MenuField = new Surface(320, 240);
    Surface screen;
    MenuField->Fill(COLOUR_KEY);
    MenuField->WaitForBlitFinish();   // the dots read it from the first frame

    Uint32 FrameTick = PlatformTicks();
    bVoteForLove = 1;
    Say("Running menu loop...\n");

    StartLoc = TVector(0, 0);
    StartDir = 341;
    StartDirRnd = 113;
    StartSpeed = 9;
    TForce *force = new TForce;
    force->Loc = TVector(0x140000, 0x30000);
    force->Radius = 120;
    force->Power = 50;
    ForceList.push_back(force);

    memset(PackNames, 0, sizeof(PackNames));
    memset(PackFiles, 0, sizeof(PackFiles));
    PackCount = ScanPacks(PackNames, PackFiles);
    PackNames[15] = (char *)"QUIT";
    DemoLeft = 250;
    Cursor = 0;

    while (bVoteForLove) {
        if (DemoLeft > 0) {
            SpawnDot();
            DemoLeft--;
        }

        PlatformWaitUntil(FrameTick + 17);
        FrameTick = PlatformTicks();

        SDL_Event ev;
        while (PlatformPollEvent(&ev)) {
            if (ev.type == SDL_QUIT) {
                bVoteForLove = 0;
                MainQuit = 1;
                continue;
            }
            if (ev.type != SDL_JOYBUTTONDOWN)
                continue;
            switch (ev.jbutton.button) {
            case BTN_UP:
                do Cursor = (Cursor + 15) % MENU_SLOTS; while (!PackNames[Cursor]);
                break;
            case BTN_DOWN:
                do Cursor = (Cursor + 1) % MENU_SLOTS; while (!PackNames[Cursor]);
                break;
            case BTN_START: case BTN_A: case BTN_B: case BTN_X: case BTN_Y:
                // An empty slot (no packs found) offers nothing to choose.
                if (Cursor == 15) {
                    LoadPack[0] = 0;
                    bVoteForLove = 0;
                } else if (PackFiles[Cursor]) {
                    if (strlen(PackFiles[Cursor]) >= sizeof(LoadPack)) {
                        Say("FATAL: Pack file name too long: %s\n", PackFiles[Cursor]);
                        break;
                    }
                    strcpy(LoadPack, PackFiles[Cursor]);
                    bVoteForLove = 0;
                }
                break;
            case BTN_VOLUP: VolumeUp(); break;
            case BTN_VOLDOWN: VolumeDown(); break;
            case BTN_CLICK: MusicStop(); break;
            }
        }

        ForceList[0]->Loc.Y = 0x30000 + Cursor * 0x18000;
        StepDots(MenuField);

        if (Splash)
            Splash->Draw(TVector(0, 0), TVector(320, 240), TVector(0, 0), NULL);
        MusicPlayerCycle();
        screen.WaitForBlitFinish();
        DrawDots(&screen, NULL, 0, 0);

        if (Font) {
            Font->DrawCenterText(TVector(160, 0), "PARTICLEPILGRIM", 0);
            for (int i = 0; i < MENU_SLOTS; i++)
                if (PackNames[i])
                    Font->DrawCenterText(TVector(160, 24 + 12 * i), PackNames[i], i == Cursor ? 1 : 0);
        }
        screen.Flip();
    }

    for (int i = 0; i < PackCount; i++) {
        free(PackNames[i]);
        free(PackFiles[i]);
        PackNames[i] = PackFiles[i] = NULL;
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
        Splash->Draw(TVector(0, 0), TVector(320, 240), TVector(0, 0), NULL);
    if (Font) {
        Font->DrawCenterText(TVector(160, 0), "PARTICLEPILGRIM", 0);
        Font->DrawCenterText(TVector(160, 110), "YOU FINISHED ALL", 1);
        Font->DrawCenterText(TVector(160, 120), "LEVELS IN THIS PACK", 1);
    }
    screen.Flip();
    screen.WaitForBlitFinish();
    PlatformDelay(5000);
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
        if (LevelNum == 999)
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

static Mix_Chunk *LoadSound(const char *path)
{
    return Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
}

// The audio device, the volume and the seven sound effects. Nothing is
// tested: a sound that did not load stays silent.
void InitSounds()
{
    Mix_OpenAudio(22050, 0x8010, 1, 1024);
    Volume = 64;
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

    Splash = new Surface("gfx/splash.png");
    Splash->Draw(TVector(0, 0), TVector(320, 240), TVector(0, 0), NULL);
    Splash->Flip();
    Splash->WaitForBlitFinish();
    PlatformDelay(1000);

    LoadSinCosTable();

    DarkenSurface(Splash);

    InitSounds();
    OuterLoop();
    DestroySounds();
    DestroyFont();
    DestroyGP2x();
    return 0;
}
#endif
