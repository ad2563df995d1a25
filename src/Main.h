// The game: start-up and the outer loop, the pack menu, level loading with
// its scripts, the play loop, and the world of dots and forces.
#ifndef MAIN_H
#define MAIN_H

#include <SDL_mixer.h>
#include <limits.h>
#include <stdint.h>
#include <vector>

#include "Config.h"
#include "GP2xSurface.h"
#include "Progress.h"
#include "Vector.h"

// --- game flow ---------------------------------------------------------------

extern Surface *Splash;
extern int32_t Volume;
extern Mix_Chunk *HitSound[6];
extern Mix_Chunk *VictorySound;
extern int32_t MainQuit;
extern int32_t bVoteForLove;
extern char LoadPack[64];
// The folder LoadPack lies in: PACKS_FOLDER, or the player's own.
extern char LoadPackDir[PATH_MAX];
// The level the next MainLoop starts at, as the menu chose it; MainLoop
// takes it and leaves 1 for the next.
extern int32_t ChosenLevel;
extern int32_t LevelNum;

// LevelNum once a pack has been played to its end.
#define PACK_DONE (PACK_LEVELS_MAX + 1)

void VolumeUp();
void VolumeDown();
void MusicStop();
void MenuLoop();
void MainLoop();
void OuterLoop();
void DarkenSurface(Surface *s);
// Start-up's splash: SPLASH_PICTURE into Splash, shown at full brightness
// for SPLASH_MS; then the sine table is built and Splash darkened in place
// for its use as a background.
#define SPLASH_PICTURE "gfx/splash.png"
void ShowSplash();
void InitSounds();
void DestroySounds();

// The pack menu's slots (MENU_SLOTS, MENU_PACKS), filled while the menu runs:
// each pack's name as shown, its file, its folder, its levels and the level
// choosing it starts at.
extern char *PackNames[MENU_SLOTS];
extern char *PackFiles[MENU_PACKS];
extern char *PackDirs[MENU_PACKS];
extern TPackLevels PackLevels[MENU_PACKS];
extern int32_t PackStart[MENU_PACKS];
extern int32_t PackCount, Cursor, DemoLeft;
// The text of a filled slot's row as the menu draws it.
void MenuRowText(int slot, char *out, size_t size);

// --- world --------------------------------------------------------------------

class TDot {
public:
    TVector Loc;
    TVector OldLoc;
    int32_t Speed;
    int32_t Dir;
    int32_t CrashTimer;

    void Restart();
    void Tick(Surface *field);
};

class TForce {
public:
    TVector Loc;
    int32_t Radius;
    int32_t Power;
};

extern std::vector<TDot *> DotList;
extern std::vector<TForce *> ForceList;
extern TVector StartLoc;
extern int32_t StartDir, StartDirRnd, StartSpeed, Wrap;
extern int32_t RestartCount, FinishCount;

void SpawnDot();
void CleanupMap();

// --- level loading --------------------------------------------------------------

extern char LevelName[LEVEL_NAME_SIZE];
extern int32_t SuccesRate;

// What the last load went wrong with, beside the line it printed for it: a
// code, and the line's text after its "FATAL: " or "LUA Error: ". LOAD_OK
// and "" when the load printed nothing. Only a script error leaves the
// level loaded: it is played with what the script set before the error.
enum {
    LOAD_OK,
    LOAD_NO_PACK,        // the archive does not open (no line)
    LOAD_NOT_A_FILE,     // "Not a pack: PATH is a FIFO" (a device, a folder)
    LOAD_LONG_NAME,      // "Pack file name too long: NAME"
    LOAD_NO_BACKDROP,    // "Couldn't find levelXb image!"
    LOAD_NO_FIELD,       // "Couldn't find levelXf image!"
    LOAD_NO_SCRIPT,      // "Couldn't find levelX.lua!"
    LOAD_SCRIPT_ERROR    // the script was refused or failed: why
};
struct LoadError {
    int Code;
    char Text[256];      // cut to fit
};
extern LoadError LevelError;

// Loads level `level` of the pack at `path` into two new surfaces; 0 on
// failure.
int LoadPackLevel(const char *path, int32_t level, Surface **backdrop, Surface **field);
// The game's load: level LevelNum of LoadPack in LoadPackDir. A level after
// the first that is missing ends the pack: LevelNum becomes PACK_DONE.
int LoadLevel(Surface **backdrop, Surface **field);

// While set, the loops and the loader print none of their lines, pictures
// that fail to decode included; LevelError still says what went wrong.
// The tools say what happened in their own words.
extern int32_t QuietLog;

// --- play loop --------------------------------------------------------------------

// The play loop's state, visible to the tools and tests that drive it.
extern TForce *Selected;
extern int32_t SpawnLeft, SkipWindows, Rate, VictoryTime, ReloadLevel;
// Whether the help stands over the menu or the level (BTN_HELP toggles it).
extern int32_t HelpShown;
extern uint32_t HeldButtons;
// The mouse pointer in screen pixels, and whether its left button is held.
extern TVector PointerAt;
extern int32_t PointerHeld;

// Plays one loaded level until it is left, restarted, quit or won.
void PlayLevel(Surface *backdrop, Surface *field);

// The steps of a frame's world and picture, as PlayLevel takes them (the
// benchmarks take them one by one). A view is the backdrop pixel at the
// screen's top left corner.

// Every dot's step against the field map.
void StepDots(Surface *field);
// The view's offset along one axis: the selected force centred, stopped at
// the backdrop's edges (negative for a backdrop smaller than the screen).
int ViewOffset(int32_t centre, int32_t size, int32_t screen);
// Both offsets of the play view on a backdrop.
TVector PlayView(const Surface *backdrop);
// A screen's worth of s from at into the back buffer (started on the blitter).
void DrawBackground(Surface *s, TVector at);
// The dots' lines into screen, drawn by the CPU; crashing dots also scar
// the backdrop, when there is one.
void DrawDots(Surface *screen, Surface *backdrop, TVector view);
// How a frame shows the level: backdrop pixel p stands at screen pixel
// Off + p * 256 / Zoom (256: one to one).
struct TViewMap {
    TVector Off;
    int32_t Zoom;
};
// The overview's: the whole backdrop, centred, scaled down to fit the screen
// (one to one when it fits already).
TViewMap OverviewMap(const Surface *backdrop);
// The icon a force shows for its power (an ICON_ of Font.h).
int ForceIcon(const TForce *f);
// Every force's icon, and the selection's marker over its force.
void DrawForces(TVector view);
// Frames the selected force's power is still shown for: a change shows it
// while it goes on and POWER_SHOWN_FRAMES after.
extern int32_t PowerShown;
// The power as a number beside the selected force's marker, right of it or
// else left, inside the screen and below the HUD's row.
void DrawPowerReadout();
// The victory message, the level's name while its dots are launched, and
// the rate against the level's rate at the top.
void DrawPlayTexts();

// The controls of this machine in a box over the screen, centred, a pale
// edge around dark blue, as wide as the screen but for 4 pixels each side.
#define HELP_BOX 0x0867
#define HELP_EDGE 0x6B5F
void DrawHelp(Surface *screen);

// Hooks for the author tools: called when a window has been judged, when a
// victory happens, and at the end of every frame. Null in the game.
extern void (*OnWindow)(int32_t finished, int32_t launched, int32_t rate);
extern void (*OnVictory)();
extern void (*OnFrame)();

#endif
