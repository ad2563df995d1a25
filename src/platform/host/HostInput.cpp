// Keyboard and gamepad onto the console's nineteen joystick buttons.
//
//   stick       arrow keys (two held = a diagonal), keypad 1-9
//   START       Return          SELECT  Backspace
//   L / R       Q / E           A / X   A / D  (previous / next force)
//   Y / B       W / S           (power up / power down)
//   volume      + / -           next music track  M
//
// A pad with exactly the console's nineteen buttons keeps their numbers;
// any other pad maps its hat and first stick onto the eight directions and
// its buttons in the common layout (south, east, west, north, shoulders,
// back, start, stick press).
#include "Platform.h"
#include "host/Host.h"

static int KeyButton(SDLKey k)
{
    switch (k) {
    case SDLK_UP: case SDLK_KP8: return BTN_UP;
    case SDLK_DOWN: case SDLK_KP2: return BTN_DOWN;
    case SDLK_LEFT: case SDLK_KP4: return BTN_LEFT;
    case SDLK_RIGHT: case SDLK_KP6: return BTN_RIGHT;
    case SDLK_KP7: return BTN_UPLEFT;
    case SDLK_KP9: return BTN_UPRIGHT;
    case SDLK_KP1: return BTN_DOWNLEFT;
    case SDLK_KP3: return BTN_DOWNRIGHT;
    case SDLK_RETURN: case SDLK_KP_ENTER: return BTN_START;
    case SDLK_BACKSPACE: return BTN_SELECT;
    case SDLK_q: return BTN_L;
    case SDLK_e: return BTN_R;
    case SDLK_a: return BTN_A;
    case SDLK_s: return BTN_B;
    case SDLK_d: return BTN_X;
    case SDLK_w: return BTN_Y;
    case SDLK_PLUS: case SDLK_EQUALS: case SDLK_KP_PLUS: return BTN_VOLUP;
    case SDLK_MINUS: case SDLK_KP_MINUS: return BTN_VOLDOWN;
    case SDLK_m: return BTN_CLICK;
    default: return -1;
    }
}

static const int PadButtons[] = { BTN_A, BTN_B, BTN_X, BTN_Y, BTN_L, BTN_R, BTN_SELECT, BTN_START, -1, BTN_CLICK, -1 };

// The direction (a stick button, or -1) held by the pad's hat and stick.
static int HatDir = -1, AxisDir = -1;
static int AxisX, AxisY;

// The game opened joystick 0 already; opening it again hands out the same one.
static int PadIsConsole()
{
    static int console = -1;
    if (console < 0) {
        SDL_Joystick *j = SDL_JoystickOpen(0);
        console = j && SDL_JoystickNumButtons(j) == BUTTONS;
    }
    return console;
}

static int DirFrom(int dx, int dy)
{
    static const int dirs[3][3] = {
        { BTN_UPLEFT, BTN_UP, BTN_UPRIGHT },
        { BTN_LEFT, -1, BTN_RIGHT },
        { BTN_DOWNLEFT, BTN_DOWN, BTN_DOWNRIGHT },
    };
    return dirs[dy + 1][dx + 1];
}

static int Button(SDL_Event *out, int pressed, int button)
{
    out->type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    out->jbutton.type = out->type;
    out->jbutton.which = 0;
    out->jbutton.button = (Uint8)button;
    out->jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    return 1;
}

// A change of direction is the old one's release and the new one's press.
static int ChangeDir(int *held, int dir, SDL_Event *out, int max)
{
    int n = 0;
    if (dir == *held)
        return 0;
    if (*held >= 0 && n < max)
        n += Button(out + n, 0, *held);
    if (dir >= 0 && n < max)
        n += Button(out + n, 1, dir);
    *held = dir;
    return n;
}

int PlatformTranslateEvent(const SDL_Event *in, SDL_Event *out, int max)
{
    if (max <= 0)
        return 0;
    switch (in->type) {
    case SDL_QUIT:
        *out = *in;
        return 1;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int down = in->type == SDL_KEYDOWN;
        if (down && in->key.keysym.sym == SDLK_RETURN && (in->key.keysym.mod & KMOD_ALT)) {
            PlatformToggleFullscreen();
            return 0;
        }
        int b = KeyButton(in->key.keysym.sym);
        return b < 0 ? 0 : Button(out, down, b);
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        if (in->jbutton.which != 0)
            return 0;
        int down = in->type == SDL_JOYBUTTONDOWN;
        if (PadIsConsole())
            return Button(out, down, in->jbutton.button);
        unsigned i = in->jbutton.button;
        int b = i < sizeof(PadButtons) / sizeof(PadButtons[0]) ? PadButtons[i] : -1;
        return b < 0 ? 0 : Button(out, down, b);
    }
    case SDL_JOYHATMOTION: {
        if (in->jhat.which != 0 || in->jhat.hat != 0)
            return 0;
        Uint8 v = in->jhat.value;
        int dx = (v & SDL_HAT_RIGHT) ? 1 : (v & SDL_HAT_LEFT) ? -1 : 0;
        int dy = (v & SDL_HAT_DOWN) ? 1 : (v & SDL_HAT_UP) ? -1 : 0;
        return ChangeDir(&HatDir, DirFrom(dx, dy), out, max);
    }
    case SDL_JOYAXISMOTION: {
        if (in->jaxis.which != 0 || in->jaxis.axis > 1)
            return 0;
        if (in->jaxis.axis == 0)
            AxisX = in->jaxis.value;
        else
            AxisY = in->jaxis.value;
        // A dead zone, and a diagonal only when both axes are well out.
        const int dead = 12000;
        int dx = AxisX > dead ? 1 : AxisX < -dead ? -1 : 0;
        int dy = AxisY > dead ? 1 : AxisY < -dead ? -1 : 0;
        return ChangeDir(&AxisDir, DirFrom(dx, dy), out, max);
    }
    default:
        return 0;
    }
}
