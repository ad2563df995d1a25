// The real game binary, started as a player's machine would start it.
#ifndef GAMERUN_H
#define GAMERUN_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kit/Process.h"

// The build's game.
#define GAME_BINARY PP_GAME_DIR "/particlepilgrim"

// Starts the game binary in folder dir with the given video and audio
// drivers, no music and env over its environment, standard error joining
// standard output.
inline bool StartGame(Process &game, const std::string &dir, const char *video, const char *audio,
                      const std::vector<std::string> &env = {}, const std::string &binary = GAME_BINARY)
{
    Command c;
    c.argv = { binary };
    c.env = { std::string("SDL_VIDEODRIVER=") + video, std::string("SDL_AUDIODRIVER=") + audio, "PP_MUSIC_DIR=" };
    c.env.insert(c.env.end(), env.begin(), env.end());
    c.dir = dir;
    c.errToo = true;
    return game.Start(c);
}

// Waits up to 60 s until the game's output holds `until` or it ends, then
// sends sig; a game still running 30 s later is killed.
inline void EndGame(Process &game, const char *until, int sig = SIGTERM)
{
    if (game.ReadUntil(until, 60000))
        game.Signal(sig);
    game.Wait(30000);
    if (game.timedOut)
        game.out += "\n(killed: the game did not end)";
}

// The game started and ended as above.
inline Process RunGame(const std::string &dir, const char *video, const char *audio,
                       const char *until, int sig = SIGTERM, const std::vector<std::string> &env = {},
                       const std::string &binary = GAME_BINARY)
{
    Process game;
    if (StartGame(game, dir, video, audio, env, binary))
        EndGame(game, until, sig);
    return game;
}

// A display of the test's own for the game's real window: Xvfb on a number
// it picks itself, and keys typed into the game's window with xdotool.
// Name is empty when either program is missing or the server did not start.
struct XDisplay {
    Process server;
    std::string Name;

    XDisplay()
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
            return;
        Command c;
        c.argv = { "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp" };
        if (!server.Start(c) || !server.ReadUntil("\n", 20000))
            return;
        Name = ":" + server.out.substr(0, server.out.find('\n'));
    }
    // Types keys (by xdotool's names) into the game's window, once it is there.
    bool Type(const std::string &keys)
    {
        Command c;
        c.argv = { "/usr/bin/xdotool", "search", "--sync", "--name", "^ParticlePilgrim$", "windowfocus", "--sync",
                   "key", keys };
        c.env = { "DISPLAY=" + Name };
        return RunCommand(c, 30000).ExitCode() == 0;
    }
};

#endif
