// The page's keys and mouse, as the browser machine hands them to SDL, and
// from there through the desktop's own input mapping to the console's
// buttons: a table of DOM key events and the button each must give. Built
// natively against SDL 1.2 on its dummy video driver (web-test.sh does it).
#include "Platform.h"
#include "host/Host.h"
#include "web/Web.h"

#include <stdio.h>
#include <stdlib.h>

static int Toggles;

void PlatformToggleFullscreen()
{
    Toggles++;
}

// The button the next event gives once the desktop mapping has seen it, -1
// for none, -2 when the page's event gave SDL nothing at all.
static int NextButton(int *down)
{
    SDL_Event raw, out[4];
    if (!SDL_PollEvent(&raw))
        return -2;
    if (PlatformTranslateEvent(&raw, out, 4) != 1)
        return -1;
    *down = out[0].type == SDL_JOYBUTTONDOWN;
    return out[0].jbutton.button;
}

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        printf("keys-test: no SDL: %s\n", SDL_GetError());
        return 1;
    }
    // code and key as the DOM names them; mods 1 Alt, 2 Shift, 4 Ctrl.
    static const struct {
        const char *code, *key;
        int mods, button;
    } Keys[] = {
        { "ArrowUp", "ArrowUp", 0, BTN_UP },
        { "ArrowLeft", "ArrowLeft", 2, BTN_LEFT },
        { "Numpad7", "7", 0, BTN_UPLEFT },
        { "Numpad3", "PageDown", 0, BTN_DOWNRIGHT },   // NumLock off: still the keypad's 3
        { "Enter", "Enter", 0, BTN_GO },
        { "NumpadEnter", "Enter", 0, BTN_GO },
        { "Space", " ", 0, BTN_GO },
        { "Escape", "Escape", 0, BTN_BACK },
        { "Backspace", "Backspace", 0, BTN_SELECT },
        { "Tab", "Tab", 0, BTN_OVERVIEW },
        { "KeyQ", "q", 0, BTN_L },
        { "KeyE", "E", 2, BTN_R },                     // Shift held: the same letter
        { "KeyQ", "a", 0, BTN_LEFT },                  // AZERTY: the letter typed counts
        { "KeyA", "\xd1\x84", 0, BTN_LEFT },           // Cyrillic: where the key sits
        { "KeyD", "d", 0, BTN_RIGHT },
        { "KeyW", "w", 0, BTN_UP },
        { "KeyS", "s", 0, BTN_DOWN },
        { "KeyR", "r", 0, BTN_Y },
        { "KeyF", "f", 0, BTN_B },
        { "KeyJ", "j", 0, BTN_A },
        { "KeyK", "k", 0, BTN_X },
        { "Equal", "+", 2, BTN_VOLUP },
        { "NumpadAdd", "+", 0, BTN_VOLUP },
        { "Minus", "_", 2, BTN_VOLDOWN },
        { "KeyM", "m", 0, BTN_CLICK },
        { "F1", "F1", 0, BTN_HELP },
        { "KeyH", "h", 0, BTN_HELP },
        { "Digit5", "5", 0, -1 },                      // known to SDL, no button
        { "Enter", "Enter", 1, -1 },                   // Alt+Return: fullscreen
        { "IntlRo", "\\", 0, -2 },                     // unknown to SDL 1.2
    };
    int passed = 0, failed = 0;
    for (size_t i = 0; i < sizeof(Keys) / sizeof(Keys[0]); i++) {
        for (int down = 1; down >= 0; down--) {
            int known = WebKey(Keys[i].code, Keys[i].key, down, Keys[i].mods);
            int wasDown = -1, b = NextButton(&wasDown);
            // Alt+Return toggles on the press, and its release, of a Return
            // the game never saw pressed, gives nothing.
            int want = Keys[i].button;
            int ok = b == want && known == (want != -2) && (b < 0 || wasDown == down);
            if (!ok)
                printf("keys-test: FAIL: %s \"%s\" %s gave %d (known %d), not %d\n", Keys[i].code,
                       Keys[i].key, down ? "down" : "up", b, known, want);
            ok ? passed++ : failed++;
        }
    }
    if (Toggles != 1) {
        printf("keys-test: FAIL: Alt+Return toggled fullscreen %d times\n", Toggles);
        failed++;
    } else {
        passed++;
    }

    // The mouse in the screen's pixels, with the buttons held.
    WebMouse(1, 10, 20, 1);
    WebMouse(0, 12, 25, 0);
    WebMouse(2, 12, 25, 1);
    SDL_Event ev[3];
    int got = 0;
    while (got < 3 && SDL_PollEvent(&ev[got]))
        got++;
    int ok = got == 3 && ev[0].type == SDL_MOUSEBUTTONDOWN && ev[0].button.button == SDL_BUTTON_LEFT &&
             ev[0].button.x == 10 && ev[0].button.y == 20 && ev[1].type == SDL_MOUSEMOTION &&
             ev[1].motion.xrel == 2 && ev[1].motion.yrel == 5 && ev[1].motion.state == SDL_BUTTON(1) &&
             ev[2].type == SDL_MOUSEBUTTONUP && ev[2].button.x == 12;
    if (!ok)
        printf("keys-test: FAIL: the mouse's press, motion and release came out wrong\n");
    ok ? passed++ : failed++;

    SDL_Quit();
    printf("keys-test: %d passed, %d failed\n", passed, failed);
    return failed != 0;
}
