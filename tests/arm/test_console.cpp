// The console's machine layer, on 32-bit ARM under qemu, against stand-ins
// that a test makes: a file for the memory device, a file and a shell
// command for the MMU module, folders for the card and the menu, and the
// exec of the menu program caught.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GP2xUpperMemory.h"
#include "Platform.h"
#include "console/Console.h"

// Where the exec would have gone, and from which folder.
static std::string Execed;

static void CatchExec(const char *program)
{
    char cwd[PATH_MAX];
    Execed = std::string(program) + " from " + (getcwd(cwd, sizeof(cwd)) ? cwd : "?");
    errno = ENOENT;
}

// Nothing in this program may reach the machine's own memory device,
// modules or menu: before any test runs, every path points where nothing
// is, and the exec is caught. A test that wants the real exec takes it in
// a fork.
static void (*const RealExec)(const char *) = ConsoleExec;
static const ConsolePaths Nowhere = {
    "/nonexistent/mem", "/nonexistent/mmuhack", "false", "/nonexistent", "/nonexistent/menu", "/nonexistent/sd",
};
static const bool Guarded = [] {
    Console = Nowhere;
    ConsoleExec = CatchExec;
    return true;
}();

static std::string ReadAll(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ConsoleMachine : public ::testing::Test {
protected:
    std::string dir, mem, mmuhack, log;
    char oldDir[PATH_MAX];

    void SetUp() override
    {
        ASSERT_TRUE(Guarded);
        ASSERT_TRUE(getcwd(oldDir, sizeof(oldDir)) != NULL);
        char tmpl[] = "/tmp/pp-console-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl) != NULL);
        dir = tmpl;
        // The device's first 64 MB, of which upper memory is the top half.
        mem = dir + "/mem";
        int fd = open(mem.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, UPPER_PHYS + UPPER_SIZE), 0);
        close(fd);
        mmuhack = dir + "/mmuhack";
        log = dir + "/insmod.log";
        mkdir((dir + "/menu").c_str(), 0755);
        mkdir((dir + "/sd").c_str(), 0755);
        Paths(false);
        Execed.clear();
    }
    void TearDown() override
    {
        Console = Nowhere;
        ConsoleExec = CatchExec;
        ASSERT_EQ(chdir(oldDir), 0);
        std::filesystem::remove_all(dir);
    }
    // The stand-ins; the module's command notes that it ran, and makes the
    // device when loads is set.
    void Paths(bool loads)
    {
        strs = { mem, mmuhack, "echo ran >> " + log + (loads ? " && : > " + mmuhack : ""),
                 dir + "/menu", dir + "/menu/gp2xmenu", dir + "/sd" };
        Console = { strs[0].c_str(), strs[1].c_str(), strs[2].c_str(), strs[3].c_str(), strs[4].c_str(), strs[5].c_str() };
    }
    std::vector<std::string> strs;
};

TEST_F(ConsoleMachine, UpperMemoryIsTheMemoryDeviceFrom32MBOnMappedShared)
{
    int fd = open(mmuhack.c_str(), O_RDWR | O_CREAT, 0600);
    close(fd);
    testing::internal::CaptureStdout();
    InitUpperMem();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(UpperMem != NULL);
    ASSERT_GE(Uppermemfd, 0);

    uint32_t phys = 0;
    uint8_t *p = (uint8_t *)UpperMalloc(1000, &phys);
    ASSERT_EQ(p, UpperMem);
    EXPECT_EQ(phys, UPPER_PHYS);
    for (int i = 0; i < 1000; i++)
        p[i] = (uint8_t)(i * 7 + 1);
    // What the game writes is in the device at the window's place, and what
    // the device holds shows in the window: the frame buffer's first pixel.
    int dev = open(mem.c_str(), O_RDWR);
    ASSERT_GE(dev, 0);
    uint8_t back[1000], below[1000];
    ASSERT_EQ(pread(dev, back, sizeof(back), UPPER_PHYS), (ssize_t)sizeof(back));
    EXPECT_EQ(memcmp(back, p, sizeof(back)), 0);
    ASSERT_EQ(pread(dev, below, sizeof(below), 0), (ssize_t)sizeof(below));
    EXPECT_EQ(std::count(below, below + sizeof(below), 0), (long)sizeof(below));
    const uint16_t pixel = 0xF81F;
    ASSERT_EQ(pwrite(dev, &pixel, 2, FRAMEBUFFER_PHYS), 2);
    EXPECT_EQ(*(uint16_t *)(UpperMem + FRAMEBUFFER_OFFSET), pixel);
    close(dev);

    int held = Uppermemfd;
    DestroyUpperMem();
    EXPECT_EQ(UpperMem, nullptr);
    EXPECT_EQ(fcntl(held, F_GETFD), -1);   // the device is closed
}

// The module is loaded only when its device is missing; if it is missing
// still, a line says so and the game goes on, mapped as before.
TEST_F(ConsoleMachine, TheMmuModuleIsLoadedWhenItsDeviceIsMissing)
{
    struct { const char *what; bool there, loads; int runs; const char *said; } cases[] = {
        { "the module is loaded", true, false, 0, "" },
        { "the command loads it", false, true, 1, "" },
        { "it cannot be loaded", false, false, 1, "MMU hack failed\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(mmuhack.c_str());
        unlink(log.c_str());
        if (c.there)
            close(open(mmuhack.c_str(), O_RDWR | O_CREAT, 0600));
        Paths(c.loads);
        testing::internal::CaptureStdout();
        InitUpperMem();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
        std::string ran = ReadAll(log);
        EXPECT_EQ((int)std::count(ran.begin(), ran.end(), '\n'), c.runs);
        EXPECT_TRUE(UpperMem != NULL);
        DestroyUpperMem();
    }
}

// Without upper memory nothing can be drawn or shown: the player gets the
// console's menu back, told why, and the game ends with -1 only when even
// the menu cannot start.
TEST_F(ConsoleMachine, WithoutUpperMemoryThePlayerGetsTheMenuBack)
{
    std::string missing = dir + "/no-mem", out = dir + "/out";
    strs[0] = missing;
    Console.Mem = strs[0].c_str();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        InitUpperMem();
        printf("carried on\n");
        fflush(stdout);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(ReadAll(out), "MMU hack failed\n"
                            "Couldn't map upper memory from " + missing + ": No such file or directory\n"
                            "Couldn't start " + dir + "/menu/gp2xmenu: No such file or directory\n");
}

TEST_F(ConsoleMachine, TheMenuProgramTakesThePlaceOfTheGameInItsOwnFolder)
{
    testing::internal::CaptureStdout();
    PlatformExitToMenu();
    EXPECT_EQ(Execed, dir + "/menu/gp2xmenu from " + dir + "/menu");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't start " + dir + "/menu/gp2xmenu: No such file or directory\n");

    // The real exec, in a fork: the program gets its own path as its only
    // argument, in its own folder.
    std::string said = dir + "/said";
    std::ofstream(strs[4]) << "#!/bin/sh\necho \"$0 $# $PWD\" > " << said << "\n";
    ASSERT_EQ(chmod(strs[4].c_str(), 0755), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ConsoleExec = RealExec;
        PlatformExitToMenu();
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadAll(said), strs[4] + " 0 " + dir + "/menu\n");
}

// Music from anywhere on the card; the player's packs and progress in the
// game's folder on it, made when progress is first kept.
TEST_F(ConsoleMachine, TheCardHoldsTheMusicThePlayersPacksAndTheProgress)
{
    std::string sd = dir + "/sd";
    EXPECT_EQ(std::string(PlatformCardRoot()), sd);
    EXPECT_EQ(std::string(PlatformPlayerPacks()), sd + "/particlepilgrim/packs");
    EXPECT_EQ(std::string(PlatformStateDir()), sd + "/particlepilgrim");
    struct stat st;
    EXPECT_TRUE(stat((sd + "/particlepilgrim").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    PlatformStateWritten();

    // No card in the slot: the folders are still answered, and nothing is made.
    strs[5] = dir + "/no-card";
    Console.Card = strs[5].c_str();
    EXPECT_EQ(std::string(PlatformStateDir()), dir + "/no-card/particlepilgrim");
    EXPECT_NE(stat((dir + "/no-card").c_str(), &st), 0);
}

// The console's driver numbers the buttons as the game does: joystick 0's
// presses and releases pass as they are, everything but the quit is dropped.
TEST_F(ConsoleMachine, TheJoysticksButtonsPassAsTheyAre)
{
    for (int type : { SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP })
        for (int b = 0; b < BUTTONS; b++) {
            SDL_Event in = {}, out = {};
            in.type = in.jbutton.type = (Uint8)type;
            in.jbutton.button = (Uint8)b;
            in.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ASSERT_EQ(PlatformTranslateEvent(&in, &out, 1), 1) << b;
            EXPECT_EQ(out.type, type);
            EXPECT_EQ(out.jbutton.which, 0);
            EXPECT_EQ(out.jbutton.button, b);
            EXPECT_EQ(out.jbutton.state, in.jbutton.state);
        }
    struct { const char *what; Uint8 type; int which; int passes; } cases[] = {
        { "the quit", SDL_QUIT, 0, 1 },
        { "joystick 1", SDL_JOYBUTTONDOWN, 1, 0 },
        { "a key", SDL_KEYDOWN, 0, 0 },
        { "the stick's axis", SDL_JOYAXISMOTION, 0, 0 },
        { "a mouse button", SDL_MOUSEBUTTONDOWN, 0, 0 },
    };
    for (const auto &c : cases) {
        SDL_Event in = {}, out = {};
        in.type = c.type;
        if (c.type == SDL_JOYBUTTONDOWN)
            in.jbutton.which = (Uint8)c.which;
        EXPECT_EQ(PlatformTranslateEvent(&in, &out, 1), c.passes) << c.what;
        EXPECT_EQ(PlatformTranslateEvent(&in, &out, 0), 0) << c.what;
    }
}
