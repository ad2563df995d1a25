// Runs the real loops on the scripted clock, with a check at every frame.
#ifndef LOOPFIXTURE_H
#define LOOPFIXTURE_H

#include <functional>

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
