// Keyboard, mouse and gamepad onto the console's buttons and the desktop's
// few more.
//
//   stick       arrow keys or W A S D (two held = a diagonal), keypad 1-9
//   L / R       Q / E           previous / next force; the menu's level
//   Y / B       R / F           power up / down
//   A B X Y     J L K I         the console's face buttons, as they sit
//   SELECT      Backspace       restart
//   go          Return, Space   choose in the menu
//   back        Escape          a level back to the menu
//   help        F1, H           overview (held)  Tab
//   volume      + / -           next music track  M
//
// Mouse motion and buttons pass on in the screen's pixels.
// The pointer shows while the mouse is used and hides at the next key or
// pad press.
//
// A pad with exactly the console's nineteen buttons keeps their numbers;
// any other pad maps its hat and first stick onto the eight directions and
// its buttons in the common layout (south, east, west, north, shoulders,
// back, start, guide, stick presses).
#include "Platform.h"
#include "Config.h"
#include "host/Host.h"

static int KeyButton(SDLKey k)
{
    switch (k) {
    case SDLK_UP: case SDLK_w: case SDLK_KP8: return BTN_UP;
    case SDLK_DOWN: case SDLK_s: case SDLK_KP2: return BTN_DOWN;
    case SDLK_LEFT: case SDLK_a: case SDLK_KP4: return BTN_LEFT;
    case SDLK_RIGHT: case SDLK_d: case SDLK_KP6: return BTN_RIGHT;
    case SDLK_KP7: return BTN_UPLEFT;
    case SDLK_KP9: return BTN_UPRIGHT;
    case SDLK_KP1: return BTN_DOWNLEFT;
    case SDLK_KP3: return BTN_DOWNRIGHT;
    case SDLK_q: return BTN_L;
    case SDLK_e: return BTN_R;
    case SDLK_r: return BTN_Y;
    case SDLK_f: return BTN_B;
    case SDLK_j: return BTN_A;
    case SDLK_l: return BTN_B;
    case SDLK_k: return BTN_X;
    case SDLK_i: return BTN_Y;
    case SDLK_BACKSPACE: return BTN_SELECT;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_SPACE: return BTN_GO;
    case SDLK_ESCAPE: return BTN_BACK;
    case SDLK_F1: case SDLK_h: return BTN_HELP;
    case SDLK_TAB: return BTN_OVERVIEW;
    case SDLK_PLUS: case SDLK_EQUALS: case SDLK_KP_PLUS: return BTN_VOLUP;
    case SDLK_MINUS: case SDLK_KP_MINUS: return BTN_VOLDOWN;
    case SDLK_m: return BTN_CLICK;
    default: return -1;
    }
}

const char *PlatformControlKeys(int control)
{
    static const char *const keys[CONTROLS] = {
        "ARROWS  WASD",           // CONTROL_MOVE
        "Q E  CLICK A FORCE",     // CONTROL_SELECT
        "R F  MOUSE WHEEL",       // CONTROL_POWER
        "HOLD LEFT MOUSE BUTTON", // CONTROL_STEER
        "HOLD TAB",               // CONTROL_OVERVIEW
        "BACKSPACE",              // CONTROL_RESTART
        "ESCAPE",                 // CONTROL_MENU
        "RETURN  SPACE  CLICK",   // CONTROL_CHOOSE
        "LEFT RIGHT  Q E",        // CONTROL_LEVEL
        "+ -",                    // CONTROL_VOLUME
        "M",                      // CONTROL_MUSIC
        "ALT RETURN",             // CONTROL_FULLSCREEN
        "F1  H",                  // CONTROL_HELP
    };
    return control >= 0 && control < CONTROLS ? keys[control] : NULL;
}

static const int PadButtons[] = { BTN_A, BTN_B, BTN_X, BTN_Y, BTN_L, BTN_R, BTN_SELECT, BTN_START, BTN_HELP, BTN_CLICK,
                                  BTN_OVERVIEW };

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

// Keys held for each button: two keys of one button (W and the up arrow)
// press it once and release it with the last of them.
static unsigned char KeysHeld[ALL_BUTTONS];

static int Key(SDL_Event *out, int down, int button)
{
    if (down)
        return KeysHeld[button]++ == 0 ? Button(out, 1, button) : 0;
    if (KeysHeld[button] == 0)
        return 0;
    return --KeysHeld[button] == 0 ? Button(out, 0, button) : 0;
}

static void ShowPointer(int show)
{
    static int shown;
    if (show != shown)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    shown = show;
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

// A pointer position in the screen's pixels; beyond the picture (the
// borders of fullscreen) it stands at the picture's edge.
static void OnScreen(Uint16 *px, Uint16 *py)
{
    int x = *px, y = *py;
    HostPointToScreen(&x, &y);
    *px = (Uint16)(x < 0 ? 0 : x >= SCREEN_W ? SCREEN_W - 1 : x);
    *py = (Uint16)(y < 0 ? 0 : y >= SCREEN_H ? SCREEN_H - 1 : y);
}

int PlatformTranslateEvent(const SDL_Event *in, SDL_Event *out, int max)
{
    if (max <= 0)
        return 0;
    switch (in->type) {
    case SDL_KEYDOWN: case SDL_JOYBUTTONDOWN: case SDL_JOYHATMOTION:
        ShowPointer(0);
        break;
    case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN:
        ShowPointer(1);
        break;
    }
    switch (in->type) {
    case SDL_QUIT:
        *out = *in;
        return 1;
    case SDL_MOUSEMOTION:
        *out = *in;
        OnScreen(&out->motion.x, &out->motion.y);
        return 1;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        *out = *in;
        OnScreen(&out->button.x, &out->button.y);
        return 1;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int down = in->type == SDL_KEYDOWN;
        if (down && in->key.keysym.sym == SDLK_RETURN && (in->key.keysym.mod & KMOD_ALT)) {
            PlatformToggleFullscreen();
            return 0;
        }
        int b = KeyButton(in->key.keysym.sym);
        return b < 0 ? 0 : Key(out, down, b);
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
