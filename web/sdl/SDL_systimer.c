/* SDL's clock in the browser. The game waits in SDL_Delay between frames;
   here the wait hands control back to the page (emscripten_sleep, under
   ASYNCIFY), which then paints the canvas and delivers keys and clicks, so
   the game's blocking loops run as they are. There are no timer threads. */
#include "SDL_config.h"
#include "SDL_timer.h"
#include "SDL_timer_c.h"

#include <emscripten.h>

static double Start;

void SDL_StartTicks(void)
{
	Start = emscripten_get_now();
}

Uint32 SDL_GetTicks(void)
{
	return (Uint32)(emscripten_get_now() - Start);
}

void SDL_Delay(Uint32 ms)
{
	emscripten_sleep(ms);
}

int SDL_SYS_TimerInit(void)
{
	SDL_SetError("Timers are not available in the browser");
	return -1;
}

void SDL_SYS_TimerQuit(void)
{
}

int SDL_SYS_StartTimer(void)
{
	SDL_SetError("Timers are not available in the browser");
	return -1;
}

void SDL_SYS_StopTimer(void)
{
}
