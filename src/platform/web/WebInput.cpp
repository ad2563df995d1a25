// The page's keys and mouse as the SDL events a desktop window gives, so
// that the desktop's own mapping (host/HostInput.cpp) turns them into the
// console's buttons exactly as it does there. Keys are known by where they
// sit on the keyboard (the DOM's code), letters by what they type, as SDL
// names them on the desktop.
#include "Platform.h"
#include "host/Host.h"
#include "web/Web.h"

#include <stdio.h>
#include <string.h>

// The page hands pointer positions over in the screen's pixels already.
void HostPointToScreen(int *x, int *y)
{
}

static const struct {
    const char *code;
    SDLKey sym;
} NamedKeys[] = {
    { "ArrowUp", SDLK_UP }, { "ArrowDown", SDLK_DOWN },
    { "ArrowLeft", SDLK_LEFT }, { "ArrowRight", SDLK_RIGHT },
    { "Enter", SDLK_RETURN }, { "NumpadEnter", SDLK_KP_ENTER },
    { "Backspace", SDLK_BACKSPACE }, { "Tab", SDLK_TAB }, { "Escape", SDLK_ESCAPE },
    { "Space", SDLK_SPACE }, { "Delete", SDLK_DELETE }, { "Insert", SDLK_INSERT },
    { "Home", SDLK_HOME }, { "End", SDLK_END },
    { "PageUp", SDLK_PAGEUP }, { "PageDown", SDLK_PAGEDOWN },
    { "Minus", SDLK_MINUS }, { "Equal", SDLK_EQUALS },
    { "BracketLeft", SDLK_LEFTBRACKET }, { "BracketRight", SDLK_RIGHTBRACKET },
    { "Backslash", SDLK_BACKSLASH }, { "Semicolon", SDLK_SEMICOLON },
    { "Quote", SDLK_QUOTE }, { "Backquote", SDLK_BACKQUOTE },
    { "Comma", SDLK_COMMA }, { "Period", SDLK_PERIOD }, { "Slash", SDLK_SLASH },
    { "NumpadAdd", SDLK_KP_PLUS }, { "NumpadSubtract", SDLK_KP_MINUS },
    { "NumpadMultiply", SDLK_KP_MULTIPLY }, { "NumpadDivide", SDLK_KP_DIVIDE },
    { "NumpadDecimal", SDLK_KP_PERIOD }, { "NumpadEqual", SDLK_KP_EQUALS },
    { "ShiftLeft", SDLK_LSHIFT }, { "ShiftRight", SDLK_RSHIFT },
    { "ControlLeft", SDLK_LCTRL }, { "ControlRight", SDLK_RCTRL },
    { "AltLeft", SDLK_LALT }, { "AltRight", SDLK_RALT },
};

// A code that ends in a number within [lo, hi] after the given prefix.
static int Numbered(const char *code, const char *prefix, int lo, int hi)
{
    size_t n = strlen(prefix);
    int v;
    char end;
    if (strncmp(code, prefix, n) != 0 || sscanf(code + n, "%d%c", &v, &end) != 1)
        return -1;
    return v >= lo && v <= hi ? v : -1;
}

static SDLKey KeySym(const char *code, const char *key)
{
    // Letters by what they type, where that is a plain letter.
    if (key[0] && !key[1] && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z')))
        return (SDLKey)(SDLK_a + ((key[0] | 0x20) - 'a'));
    if (strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
        return (SDLKey)(SDLK_a + (code[3] - 'A'));
    int v;
    if ((v = Numbered(code, "Digit", 0, 9)) >= 0)
        return (SDLKey)(SDLK_0 + v);
    if ((v = Numbered(code, "Numpad", 0, 9)) >= 0)
        return (SDLKey)(SDLK_KP0 + v);
    if ((v = Numbered(code, "F", 1, 15)) >= 0)
        return (SDLKey)(SDLK_F1 + v - 1);
    for (size_t i = 0; i < sizeof(NamedKeys) / sizeof(NamedKeys[0]); i++)
        if (strcmp(code, NamedKeys[i].code) == 0)
            return NamedKeys[i].sym;
    return SDLK_UNKNOWN;
}

int WebKey(const char *code, const char *key, int down, int mods)
{
    SDLKey sym = KeySym(code, key);
    if (sym == SDLK_UNKNOWN)
        return 0;
    SDL_Event ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = (SDLMod)((mods & 1 ? KMOD_LALT : 0) | (mods & 2 ? KMOD_LSHIFT : 0) |
                                 (mods & 4 ? KMOD_LCTRL : 0));
    SDL_PushEvent(&ev);
    return 1;
}

void WebMouse(int type, int x, int y, int button)
{
    static int lastX, lastY;
    static Uint8 held;
    SDL_Event ev;
    memset(&ev, 0, sizeof(ev));
    if (type == 0) {
        ev.type = SDL_MOUSEMOTION;
        ev.motion.state = held;
        ev.motion.x = (Uint16)x;
        ev.motion.y = (Uint16)y;
        ev.motion.xrel = (Sint16)(x - lastX);
        ev.motion.yrel = (Sint16)(y - lastY);
    } else {
        int down = type == 1;
        if (button >= 1 && button <= 3)
            held = down ? held | SDL_BUTTON(button) : held & ~SDL_BUTTON(button);
        ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev.button.button = (Uint8)button;
        ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.button.x = (Uint16)x;
        ev.button.y = (Uint16)y;
    }
    lastX = x;
    lastY = y;
    SDL_PushEvent(&ev);
}
