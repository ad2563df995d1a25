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
