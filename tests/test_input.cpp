// The desktop's keyboard, mouse and pad as the game's buttons.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "Platform.h"

static SDL_Event KeyEvent(SDLKey sym, bool down, int mod = 0)
{
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = (SDLMod)mod;
    return e;
}

// What the game gets for a raw event: "+N" a press of button N, "-N" a
// release, "mouse" a mouse event passed on.
static std::string Translate(const SDL_Event &in)
{
    SDL_Event out[4];
    int n = PlatformTranslateEvent(&in, out, 4);
    std::string s;
    for (int i = 0; i < n; i++) {
        if (!s.empty())
            s += " ";
        if (out[i].type == SDL_JOYBUTTONDOWN || out[i].type == SDL_JOYBUTTONUP)
            s += (out[i].type == SDL_JOYBUTTONDOWN ? "+" : "-") + std::to_string(out[i].jbutton.button);
        else if (out[i].type == SDL_MOUSEMOTION || out[i].type == SDL_MOUSEBUTTONDOWN || out[i].type == SDL_MOUSEBUTTONUP)
            s += "mouse";
        else
            s += "other";
    }
    return s;
}

static std::string Press(SDLKey k)
{
    std::string down = Translate(KeyEvent(k, true)), up = Translate(KeyEvent(k, false));
    return down + "/" + up;
}

TEST(HostInput, KeysAsPlayersExpectThem)
{
    auto b = [](int button) { return "+" + std::to_string(button) + "/-" + std::to_string(button); };
    const struct {
        SDLKey key;
        int button;
    } keys[] = {
        { SDLK_UP, BTN_UP }, { SDLK_w, BTN_UP }, { SDLK_KP8, BTN_UP },
        { SDLK_DOWN, BTN_DOWN }, { SDLK_s, BTN_DOWN }, { SDLK_LEFT, BTN_LEFT }, { SDLK_a, BTN_LEFT },
        { SDLK_RIGHT, BTN_RIGHT }, { SDLK_d, BTN_RIGHT }, { SDLK_KP7, BTN_UPLEFT }, { SDLK_KP3, BTN_DOWNRIGHT },
        { SDLK_q, BTN_L }, { SDLK_e, BTN_R },                     // previous, next force
        { SDLK_r, BTN_Y }, { SDLK_f, BTN_B },                     // power up, down
        { SDLK_j, BTN_A }, { SDLK_l, BTN_B }, { SDLK_k, BTN_X }, { SDLK_i, BTN_Y },   // the face buttons
        { SDLK_RETURN, BTN_GO }, { SDLK_SPACE, BTN_GO }, { SDLK_KP_ENTER, BTN_GO },
        { SDLK_BACKSPACE, BTN_SELECT }, { SDLK_ESCAPE, BTN_BACK },
        { SDLK_F1, BTN_HELP }, { SDLK_h, BTN_HELP }, { SDLK_TAB, BTN_OVERVIEW },
        { SDLK_PLUS, BTN_VOLUP }, { SDLK_MINUS, BTN_VOLDOWN }, { SDLK_m, BTN_CLICK },
    };
    for (const auto &k : keys)
        EXPECT_EQ(Press(k.key), b(k.button)) << SDL_GetKeyName(k.key);
    for (SDLKey k : { SDLK_x, SDLK_z, SDLK_F5, SDLK_LSHIFT })
        EXPECT_EQ(Press(k), "/") << SDL_GetKeyName(k);
    // Alt+Return is the window's, not the menu's.
    EXPECT_EQ(Translate(KeyEvent(SDLK_RETURN, true, KMOD_LALT)), "");
    EXPECT_EQ(Translate(KeyEvent(SDLK_RETURN, false, KMOD_LALT)), "");
}

// W and the up arrow are one button: pressed by the first key, released
// with the last, so letting go of one while the other is held keeps moving.
TEST(HostInput, TwoKeysOfOneButtonPressItOnce)
{
    EXPECT_EQ(Translate(KeyEvent(SDLK_w, true)), "+0");
    EXPECT_EQ(Translate(KeyEvent(SDLK_UP, true)), "");
    EXPECT_EQ(Translate(KeyEvent(SDLK_w, false)), "");
    EXPECT_EQ(Translate(KeyEvent(SDLK_UP, false)), "-0");
    EXPECT_EQ(Translate(KeyEvent(SDLK_UP, false)), "");   // a release never pressed here
}

// The mouse reaches the game as it is; the pointer shows while it is used
// and hides at the next key or pad press.
TEST(HostInput, ThePointerShowsWhileTheMouseIsUsed)
{
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 50;
    EXPECT_EQ(Translate(e), "mouse");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(Press(SDLK_q), "+10/-10");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_WHEELUP;
    EXPECT_EQ(Translate(e), "mouse");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    e.type = SDL_MOUSEBUTTONUP;
    EXPECT_EQ(Translate(e), "mouse");
    memset(&e, 0, sizeof(e));
    e.type = SDL_JOYHATMOTION;
    e.jhat.value = SDL_HAT_UP;
    EXPECT_EQ(Translate(e), "+0");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    e.jhat.value = SDL_HAT_CENTERED;
    EXPECT_EQ(Translate(e), "-0");
}

// Every control the help lists has keys here, short enough for its row.
TEST(HostInput, TheHelpNamesAKeyForEveryControl)
{
    for (int c = 0; c < CONTROLS; c++) {
        const char *keys = PlatformControlKeys(c);
        ASSERT_TRUE(keys != NULL) << c;
        EXPECT_LE(strlen(keys), 22u) << keys;
    }
    EXPECT_EQ(PlatformControlKeys(CONTROLS), nullptr);
}
