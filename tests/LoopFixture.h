// Runs the real loops on the scripted clock, with a check at every frame.
#ifndef LOOPFIXTURE_H
#define LOOPFIXTURE_H

#include <functional>
#include <set>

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

// The back buffer's pixels in a rectangle drawn by text in style (in one of
// the colours of that style's glyphs, shadows aside), with the font loaded.
inline int TextPixels(int x0, int y0, int w, int h, int style = 0)
{
    std::set<int> ink;
    for (int y = 32 * style; y < 32 * style + 32; y++)
        for (int x = 0; x < 128; x++) {
            int p = Font->GetPixel(TVector(x, y));
            if (p != COLOUR_KEY && p > 0x4000)
                ink.insert(p);
        }
    Surface s;
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            n += ink.count(s.GetPixel(TVector(x, y))) > 0;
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
