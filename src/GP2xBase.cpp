#include "GP2xBase.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Platform.h"

#include <stdio.h>
#include <stdlib.h>

SDL_Surface *Screen;
SDL_Joystick *Joy;

void InitGP2x()
{
    PlatformPreInit();
    // Sound comes up on its own, so that a machine without a sound device
    // still plays, silent: the mixer then fails to open and stays quiet.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_NOPARACHUTE) < 0) {
        printf("Couldn't initialize SDL: %s\n", SDL_GetError());
        exit(-1);
    }
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    PlatformBeforeVideo();
    Screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, 0);
    if (!Screen) {
        printf("Couldn't set %dx%dx16 video mode: %s\n", SCREEN_W, SCREEN_H, SDL_GetError());
        exit(-2);
    }
    PlatformVideoReady(Screen);
    if (SDL_NumJoysticks() > 0) {
        Joy = SDL_JoystickOpen(0);
        if (!Joy)
            printf("Couldn't open joystick 0: %s\n", SDL_GetError());
    }
    SDL_ShowCursor(SDL_DISABLE);
    InitGP2xSurface();
    InitUpperMem();
}

void DestroyGP2x()
{
    DestroyUpperMem();
    DestroyGP2xSurface();
    SDL_Quit();
    PlatformExitToMenu();
}
