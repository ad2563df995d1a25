// The console's own joystick: its driver numbers the nineteen buttons as
// the game does, so joystick 0's presses and releases pass as they are.
// The console has no keyboard; other joysticks and events are dropped.
#include "Platform.h"

int PlatformTranslateEvent(const SDL_Event *in, SDL_Event *out, int max)
{
    int button = in->type == SDL_JOYBUTTONDOWN || in->type == SDL_JOYBUTTONUP;
    if (max <= 0 || !(in->type == SDL_QUIT || (button && in->jbutton.which == 0)))
        return 0;
    *out = *in;
    return 1;
}

// The console's own buttons for what the help lists. It has no mouse, no
// button for the overview or the help and no window to fill.
const char *PlatformControlKeys(int control)
{
    static const char *const keys[CONTROLS] = {
        "STICK",               // CONTROL_MOVE
        "L R  A X",            // CONTROL_SELECT
        "Y B",                 // CONTROL_POWER
        NULL,                  // CONTROL_STEER
        NULL,                  // CONTROL_OVERVIEW
        "SELECT",              // CONTROL_RESTART
        "START",               // CONTROL_MENU
        "START  A B X Y",      // CONTROL_CHOOSE
        "STICK LEFT RIGHT",    // CONTROL_LEVEL
        "VOLUME + -",          // CONTROL_VOLUME
        "STICK PRESS",         // CONTROL_MUSIC
        NULL,                  // CONTROL_FULLSCREEN
        NULL,                  // CONTROL_HELP
    };
    return control >= 0 && control < CONTROLS ? keys[control] : NULL;
}
