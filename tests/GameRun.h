// The real game binary, started as a player's machine would start it.
#ifndef GAMERUN_H
#define GAMERUN_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct GameRun {
    std::string out;   // standard output and standard error together
    int status = -1;
};

// Starts the game in folder dir with the given video and audio drivers and
// no music, waits until its output holds `until` (or it ends), then sends
// sig. A game still running after 60 s is killed.
inline GameRun RunGame(const std::string &dir, const char *video, const char *audio,
                       const char *until, int sig = SIGTERM)
{
    GameRun r;
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        // A test runner may have left SIGINT ignored; SDL only catches it when not.
        signal(SIGINT, SIG_DFL);
        setenv("SDL_VIDEODRIVER", video, 1);
        setenv("SDL_AUDIODRIVER", audio, 1);
        setenv("PP_MUSIC_DIR", "", 1);
        if (chdir(dir.c_str()) != 0)
            _exit(99);
        execl(PP_GAME_DIR "/particlepilgrim", "particlepilgrim", (char *)NULL);
        _exit(98);
    }
    close(fds[1]);
    bool sent = false;
    time_t start = time(NULL);
    for (;;) {
        struct pollfd p = { fds[0], POLLIN, 0 };
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            ssize_t n = read(fds[0], buf, sizeof(buf));
            if (n <= 0)
                break;
            r.out.append(buf, n);
        }
        if (!sent && r.out.find(until) != std::string::npos) {
            kill(pid, sig);
            sent = true;
        }
        if (time(NULL) - start > 60) {
            kill(pid, SIGKILL);
            r.out += "\n(killed: the game did not end)";
            break;
        }
    }
    close(fds[0]);
    waitpid(pid, &r.status, 0);
    return r;
}

#endif
