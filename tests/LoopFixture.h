// Runs the real loops on the scripted clock, with a check at every frame.
#ifndef LOOPFIXTURE_H
#define LOOPFIXTURE_H

#include <functional>

#include "Font.h"
#include "PackFixture.h"
#include "script/ScriptClock.h"

inline std::function<void(int)> &FrameCheck()
{
    static std::function<void(int)> f;
    return f;
}

inline void CallFrameCheck(int frame)
{
    if (FrameCheck())
        FrameCheck()(frame);
}

// The game's font sheet while it lives, for tests that look at what is drawn.
struct GameFont {
    GameFont()
    {
        InitFont(PP_GAME_DIR "/" FONT_SHEET);
        if (Font->GetWidth() < 128)
            ADD_FAILURE() << "no font sheet in " << PP_GAME_DIR;
    }
    ~GameFont() { DestroyFont(); }
};

// The back buffer's pixels that are colour, in a rectangle.
inline int CountPixels(int x0, int y0, int w, int h, int colour)
{
    Surface s;
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            n += s.GetPixel(TVector(x, y)) == colour;
    return n;
}

class LoopTest : public PackTest {
protected:
    void SetUp() override
    {
        PackTest::SetUp();
        ScriptReset();
        ScriptOnFrame(CallFrameCheck);
        FrameCheck() = nullptr;
        MainQuit = 0;
        OnWindow = NULL;
        OnVictory = NULL;
    }
    void TearDown() override
    {
        FrameCheck() = nullptr;
        ScriptReset();
        PackTest::TearDown();
    }
    // Plays pack `file` from level 1 with stdout captured into out.
    void Play(const char *file)
    {
        snprintf(LoadPack, sizeof(LoadPack), "%s", file);
        testing::internal::CaptureStdout();
        MainLoop();
        out = testing::internal::GetCapturedStdout();
    }
    std::string out;
};

#endif
