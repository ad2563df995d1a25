// The real game binary, started as a player's machine would start it.
#ifndef GAMERUN_H
#define GAMERUN_H

#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "kit/Process.h"

// Starts the game in folder dir with the given video and audio drivers, no
// music and env over its environment; waits up to 60 s until its output
// (standard output and standard error together) holds `until` or it ends,
// then sends sig. A game still running 30 s later is killed.
inline Process RunGame(const std::string &dir, const char *video, const char *audio,
                       const char *until, int sig = SIGTERM, const std::vector<std::string> &env = {})
{
    Command c;
    c.argv = { PP_GAME_DIR "/particlepilgrim" };
    c.env = { std::string("SDL_VIDEODRIVER=") + video, std::string("SDL_AUDIODRIVER=") + audio, "PP_MUSIC_DIR=" };
    c.env.insert(c.env.end(), env.begin(), env.end());
    c.dir = dir;
    c.errToo = true;
    Process game;
    if (!game.Start(c))
        return game;
    if (game.ReadUntil(until, 60000))
        game.Signal(sig);
    game.Wait(30000);
    if (game.timedOut)
        game.out += "\n(killed: the game did not end)";
    return game;
}

#endif
