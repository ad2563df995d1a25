// The real game binary, started headless as a player's machine would start it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct GameRun {
    std::string out;
    int status;
};

// Starts the game with the given video and audio drivers, waits until its
// output holds `until` (or it ends), then sends `sig`.
static GameRun RunGame(const char *video, const char *audio, const char *until, int sig,
                       const char *dir = PP_GAME_DIR)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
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
        if (chdir(dir) != 0)
            _exit(99);
        execl(PP_GAME_DIR "/particlepilgrim", "particlepilgrim", (char *)NULL);
        _exit(98);
    }
    close(fds[1]);
    GameRun r;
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
        if (time(NULL) - start > 30) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "the game did not end:\n" << r.out;
            break;
        }
    }
    close(fds[0]);
    waitpid(pid, &r.status, 0);
    return r;
}

TEST(GameBinary, StartsHeadlessAndQuitsOnASignalThroughTheFullShutdown)
{
    for (int sig : { SIGTERM, SIGINT }) {
        GameRun r = RunGame("dummy", "dummy", "Running menu loop...", sig);
        ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
        EXPECT_EQ(r.out.find("Start...\n"), 0u) << r.out;
        EXPECT_NE(r.out.find("Running menu loop...\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Failed to load"), std::string::npos) << r.out;
    }
}

TEST(GameBinary, RunsSilentWithoutAnAudioDevice)
{
    GameRun r = RunGame("dummy", "no-such-audio", "Running menu loop...", SIGTERM);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_NE(r.out.find("Running menu loop...\n"), std::string::npos) << r.out;
}

TEST(GameBinary, EndsWithStatusMinusOneWhenSDLCannotStart)
{
    GameRun r = RunGame("no-such-video", "dummy", "(it ends by itself)", SIGTERM);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 255) << r.out;
    EXPECT_EQ(r.out.find("Couldn't initialize SDL: "), 0u) << r.out;
}
