// pp-sim: plays one level of a pack headless, with the game's own loading
// and play loop on the scripted clock, and prints what happened.
//
//   pp-sim PACK LEVEL [--frames N] [--seed S] [--force I X Y POWER]... [--shot FILE.bmp]
//
// Exit status 0 when the level loaded, 1 when it did not, 2 for bad arguments.
#include "Font.h"
#include "SimPlay.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

// Checks the command line as far as it can before SDL starts, then loads the level, lays the
// --force settings over the script's forces, prints the setup and plays it. Each setting waits
// here in pixels, because the force it names exists only once the level is loaded. The load fills
// the globals that the later steps read, so the overrides must come after it and before the
// printout and the play.
struct ForceSetting {
    int32_t index, x, y, power;
};

// Hands back 2, so that a caller can print the reason and leave main in one statement.
static int Usage(const char *why)
{
    fprintf(stderr, "pp-sim: %s\n", why);
    fprintf(stderr, "usage: pp-sim PACK LEVEL [--frames N] [--seed S] "
                    "[--force I X Y POWER]... [--shot FILE.bmp]\n");
    return 2;
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage("a pack and a level number are needed");
    const char *pack = argv[1];
    int32_t level, frames = 10000, seed = 1;
    const char *shot = NULL;
    std::vector<ForceSetting> forces;
    if (!ParseInt(argv[2], &level) || level < 1)
        return Usage("LEVEL must be a level number from 1");
    for (int i = 3; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "--frames") == 0 && i + 1 < argc) {
            if (!ParseInt(argv[++i], &frames) || frames < 1)
                return Usage("--frames takes a number of frames from 1");
        } else if (strcmp(a, "--seed") == 0 && i + 1 < argc) {
            if (!ParseInt(argv[++i], &seed))
                return Usage("--seed takes a whole number");
        } else if (strcmp(a, "--force") == 0 && i + 4 < argc) {
            ForceSetting f;
            if (!ParseInt(argv[i + 1], &f.index) || !ParseInt(argv[i + 2], &f.x) ||
                !ParseInt(argv[i + 3], &f.y) || !ParseInt(argv[i + 4], &f.power) || f.index < 0)
                return Usage("--force takes a force index from 0, pixel x and y, and a power");
            // Pixels beyond this would not fit in world units.
            const int32_t reach = 1 << (31 - WORLD_BITS);
            // The range is lopsided because -reach scales to exactly -2^31, which an int32_t
            // holds, while reach would give 2^31, which it does not.
            if (f.x < -reach || f.x >= reach || f.y < -reach || f.y >= reach)
                return Usage("--force position out of range");
            forces.push_back(f);
            i += 4;
        } else if (strcmp(a, "--shot") == 0 && i + 1 < argc) {
            shot = argv[++i];
        } else {
            return Usage((std::string("unknown or incomplete option ") + a).c_str());
        }
    }
    if (!HeadlessStart())
        return 1;
    // The font comes from the game's folder; without it the shot has no icons or texts.
    std::string game = FindGameDir();
    // The sheet is opened by its path under the game folder, without a chdir, so that a relative
    // pack or shot path still resolves.
    if (shot && !game.empty()) {
        std::string sheet = game + "/" FONT_SHEET;
        if (access(sheet.c_str(), R_OK) == 0) {
            InitFont(sheet.c_str());
            if (Font && Font->GetWidth() == 0)
                DestroyFont();
        }
    }

    // Loading's lines in the tools' words: the script's member by name.
    LevelNum = level;
    Surface *backdrop = NULL, *field = NULL;
    QuietLog = 1;
    int loaded = LoadPackLevel(pack, level, &backdrop, &field);
    QuietLog = 0;
    // Tested apart from loaded, so an error noted by a load that still succeeded is printed too.
    if (LevelError.Code == LOAD_SCRIPT_ERROR)
        printf("LUA Error: %s\n", ScriptError(LevelError.Text, level).c_str());
    else if (LevelError.Code != LOAD_OK && LevelError.Text[0])
        printf("FATAL: %s\n", LevelError.Text);
    if (!loaded) {
        fprintf(stderr, "pp-sim: level %d of %s did not load\n", level, pack);
        return 1;
    }
    if (backdrop->GetWidth() == 0)
        printf("pp-sim: the backdrop level%db.bmp does not decode as a picture\n", level);
    if (field->GetWidth() == 0)
        printf("pp-sim: the field map level%df.bmp does not decode as a picture\n", level);

    for (size_t i = 0; i < forces.size(); i++) {
        // The upper bound can be checked only now: with 2 forces, index 1 is the last one
        // accepted.
        if ((size_t)forces[i].index >= ForceList.size()) {
            fprintf(stderr, "pp-sim: --force %d: the level has %s\n", forces[i].index,
                    Count((long)ForceList.size(), "force").c_str());
            delete backdrop;
            delete field;
            CleanupMap();
            SDL_Quit();
            return 2;
        }
        TForce *f = ForceList[forces[i].index];
        // Only place and power are replaced; the radius stays the script's. Settings apply in
        // command-line order, so a later one for the same index wins.
        f->Loc = ToWorld(TVector(forces[i].x, forces[i].y));
        f->Power = forces[i].power;
    }

    printf("level %d name \"%s\" rate %d wrap %d start %d %d %d %d %d forces %d\n", level, LevelName,
           SuccesRate, Wrap, StartLoc.X, StartLoc.Y, StartDir, StartDirRnd, StartSpeed,
           (int)ForceList.size());
    // Positions come out in world units and after the overrides, so they differ from the pixels
    // given to --force.
    for (size_t i = 0; i < ForceList.size(); i++) {
        TForce *f = ForceList[i];
        printf("force %d %d %d %d %d\n", (int)i, f->Loc.X, f->Loc.Y, f->Radius, f->Power);
    }

    // A negative seed wraps around: -1 becomes 4294967295 where unsigned has 32 bits.
    SimResult r = SimPlay(backdrop, field, frames, (unsigned)seed, 1, 0);
    printf("result %s frames %d\n", r.victoryFrame ? "won" : "not-won", r.frames);

    int status = 0;
    // Taken after the play, so it shows what the back buffer was left with. A failed write gives
    // status 2 although the result is already printed; a level not won leaves the status at 0.
    if (shot && !WriteBmp(shot, PictureFrom565(BackBuffer(), SCREEN_W, SCREEN_H, SCREEN_W))) {
        fprintf(stderr, "pp-sim: cannot write %s\n", shot);
        status = 2;
    }
    delete backdrop;
    delete field;
    CleanupMap();
    DestroyFont();
    SDL_Quit();
    return status;
}
