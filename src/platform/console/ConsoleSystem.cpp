// The console's machine: upper memory mapped from the physical memory
// device, with the MMU module loaded first when it is missing; no window,
// since the display shows the frame buffer in upper memory itself; and the
// console's menu program in place of the game at the end.
#include "Platform.h"
#include "GP2xUpperMemory.h"
#include "console/Console.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

ConsolePaths Console = {
    "/dev/mem", "/dev/mmuhack", "/sbin/insmod mmuhack.o", "/usr/gp2x", "/usr/gp2x/gp2xmenu", "/mnt/sd",
};

static void ExecProgram(const char *program)
{
    execl(program, program, (char *)NULL);
}

void (*ConsoleExec)(const char *program) = ExecProgram;

void PlatformPreInit()
{
}

void PlatformBeforeVideo()
{
}

void PlatformVideoReady(SDL_Surface *screen)
{
}

// The module adjusts the processor's memory management for the window
// (how it is cached); the game works with or without it.
static void LoadMmuHack()
{
    int fd = open(Console.MmuHack, O_RDWR);
    if (fd < 0) {
        // Whatever the command says, the second open tells whether the
        // module came up.
        int status = system(Console.LoadMmuHack);
        (void)status;
        fd = open(Console.MmuHack, O_RDWR);
    }
    if (fd < 0)
        printf("MMU hack failed\n");
    else
        close(fd);
}

// Without upper memory there is nothing to draw into and no screen to
// show: the player gets the console's menu back, told why in the log.
void *PlatformMapUpperMem(int *fd)
{
    LoadMmuHack();
    *fd = open(Console.Mem, O_RDWR);
    void *window = MAP_FAILED;
    if (*fd >= 0)
        window = mmap(NULL, UPPER_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, *fd, UPPER_PHYS);
    if (window != MAP_FAILED)
        return window;
    printf("Couldn't map upper memory from %s: %s\n", Console.Mem, strerror(errno));
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
    SDL_Quit();
    PlatformExitToMenu();
    exit(-1);
}

// The mapping stays until the menu program replaces the process.
void PlatformUnmapUpperMem(int fd)
{
    if (fd >= 0)
        close(fd);
}

void PlatformExitToMenu()
{
    fflush(stdout);
    // The menu runs in its own folder; it is started by its full path
    // whether or not the move worked.
    int moved = chdir(Console.MenuDir);
    (void)moved;
    ConsoleExec(Console.Menu);
    printf("Couldn't start %s: %s\n", Console.Menu, strerror(errno));
}

// The display scans the frame buffer, which the register backend's Flip has
// just written; the software backend hands over its back buffer instead,
// which goes there.
void PlatformPresent(const uint16_t *frame)
{
    uint16_t *fb = (uint16_t *)(UpperMem + FRAMEBUFFER_OFFSET);
    if (frame != fb)
        memcpy(fb, frame, SCREEN_BYTES);
}
