/* SDL's audio device layer is left out of the browser build: emscripten's
   SDL_OpenAudio plays what the mixer's callback fills through Web Audio.
   SDL's own sample mixing (SDL_MixAudio) asks this device for its format;
   with none it mixes 16-bit samples, the format the game opens. */
#include "SDL_config.h"
#include "SDL_audio.h"
#include "SDL_sysaudio.h"

SDL_AudioDevice *current_audio = NULL;
