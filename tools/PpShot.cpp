// pp-shot: the pack menu as a player first sees it, drawn headless with the
// game's own menu loop and the packs beside the tools, saved as a picture.
//
//   pp-shot FRAMES OUT.bmp
//
// The demo's dots are seeded with 1, so the picture is the same every time.
#include "Font.h"
#include "ToolBase.h"
#include "script/ScriptClock.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    int32_t frames;
    if (argc != 3 || !ParseInt(argv[1], &frames) || frames < 1) {
        fprintf(stderr, "usage: pp-shot FRAMES OUT.bmp\n");
        return 2;
    }
    std::string out = argv[2];
    if (out[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)))
            out = std::string(cwd) + "/" + out;
    }
    std::string game = FindGameDir();
    if (game.empty() || chdir(game.c_str()) != 0) {
        fprintf(stderr, "pp-shot: no game folder found\n");
        return 1;
    }
    if (!HeadlessStart())
        return 1;
    InitFont();
    Splash = new Surface("gfx/splash.png");
    DarkenSurface(Splash);

    srandom(1);
    ScriptReset();
    ScriptQuit(frames);
    QuietLog = 1;
    MenuLoop();
    QuietLog = 0;

    int ok = WriteBmp(out, PictureFrom565(BackBuffer(), SCREEN_W, SCREEN_H, SCREEN_W));
    delete Splash;
    DestroyFont();
    if (!ok) {
        fprintf(stderr, "pp-shot: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
