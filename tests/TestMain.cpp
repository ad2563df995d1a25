// The tests run on the real SDL with its dummy drivers: the video mode is set
// once, upper memory is mapped, and the sine table is built, as start-up does.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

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
        setenv("PP_MUSIC_DIR", "", 1);   // the loops must not search the machine's music
        // Nor list the player's packs or keep progress: a folder of nothing,
        // for this process and the games it starts. A test that needs the
        // folders points these at its own.
        std::string none = testing::TempDir() + "pp-no-home-" + std::to_string(getpid());
        setenv("XDG_DATA_HOME", none.c_str(), 1);
        setenv("XDG_STATE_HOME", none.c_str(), 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
        Screen = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_TRUE(Screen != NULL) << SDL_GetError();
        // Opened once for the whole run, as the game does: the mixer forgets
        // its channel count on close, so a closed mixer must never be asked.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(SOUND_RATE, SOUND_FORMAT, SOUND_CHANNELS, SOUND_SAMPLES), 0) << Mix_GetError();
        InitGP2xSurface();
        InitUpperMem();
        LoadSinCosTable();
    }
    void TearDown() override
    {
        Mix_CloseAudio();
        SDL_Quit();
    }
};

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GameEnvironment);
    return RUN_ALL_TESTS();
}
