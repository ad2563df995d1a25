// The tests run on the real SDL with its dummy drivers: the video mode is set
// once, upper memory is mapped, and the sine table is built, as start-up does.
#include <gtest/gtest.h>
#include <SDL.h>
#include <stdlib.h>

#include "GP2xBase.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Vector.h"

class GameEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
        Screen = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_TRUE(Screen != NULL) << SDL_GetError();
        InitGP2xSurface();
        InitUpperMem();
        LoadSinCosTable();
    }
    void TearDown() override { SDL_Quit(); }
};

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GameEnvironment);
    return RUN_ALL_TESTS();
}
