// The display backend of the console: every blitter-drawn operation is
// programmed into the 2D blitter register by register and started; the CPU
// goes on while the blitter works, and the next operation (or
// WaitForBlitFinish) spins on the busy bit before it programs anything.
#include "Platform.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "regs/Regs.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

int memfd = -1;
volatile uint16_t *memregs16;
volatile uint32_t *memregs32;
void *fb0;
volatile uint32_t *blitter32;

// "/dev/mem" itself on the console, the model's stand-in for it elsewhere.
#ifdef PP_CONSOLE
#define MemOpen open
#define MemMmap mmap
#define MemClose close
#else
#define MemOpen ModelOpen
#define MemMmap ModelMmap
#define MemClose ModelClose
#endif

static void *MapPhys(size_t len, uint32_t phys)
{
    return MemMmap(0, len, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, (off_t)phys);
}

static void RegsInit()
{
    memfd = MemOpen("/dev/mem", O_RDWR);
    if (memfd < 0) {
        printf("Open /dev/mem failed\n");
        return;
    }
    void *regs = MapPhys(SYSREGS_SIZE, SYSREGS_PHYS);
    if (regs == MAP_FAILED)
        return;
    memregs32 = (volatile uint32_t *)regs;
    memregs16 = (volatile uint16_t *)regs;
    void *fb = MapPhys(SCREEN_BYTES, FRAMEBUFFER_PHYS);
    if (fb == MAP_FAILED)
        return;
    fb0 = fb;
    void *blit = MapPhys(BLITTER_SIZE, BLITTER_PHYS);
    if (blit == MAP_FAILED)
        return;
    blitter32 = (volatile uint32_t *)blit;

    // Clocks for the graphics block and fast I/O, as the console's own SDL
    // driver sets them.
    memregs16[SYS_CLK_GFX >> 1] = 0xFFFF;
    memregs16[SYS_CLK_IO >> 1] = memregs16[SYS_CLK_IO >> 1] | 0x0400;
}

// The mappings stay until the process ends.
static void RegsDestroy()
{
    MemClose(memfd);
    memfd = -1;
}

static void RegsWait()
{
    while (BlitRead(BLIT_STATUS) & BLIT_BUSY)
        ;
}

static inline uint32_t BusAddr(const Surface *s, int x, int y)
{
    return s->PhysAddr + 2 * (uint32_t)(y * s->Width + x);
}

static void RegsFill(Surface *t, int x1, int y1, int x2, int y2, int colour)
{
    RegsWait();
    BlitWrite(BLIT_DST_CTRL, BLIT_DST_16BPP | ((x1 & 1) ? BLIT_ODD_X : 0));
    BlitWrite(BLIT_DST_ADDR, BusAddr(t, x1, y1));
    BlitWrite(BLIT_DST_STRIDE, t->Width * 2);
    BlitWrite(BLIT_PAT_CTRL, BLIT_PAT_SOLID);
    BlitWrite(BLIT_PAT_FG, colour);
    BlitWrite(BLIT_PAT_BG, colour);
    BlitWrite(BLIT_SIZE, (x2 - x1 + 1) | ((y2 - y1 + 1) << 16));
    BlitWrite(BLIT_OP, BLIT_OP_FILL);
    BlitWrite(BLIT_STATUS, 1);
}

static void RegsCopy(const Surface *s, int sx, int sy, int w, int h, Surface *t, int dx, int dy)
{
    RegsWait();
    BlitWrite(BLIT_DST_CTRL, BLIT_DST_16BPP | ((dx & 1) ? BLIT_ODD_X : 0));
    BlitWrite(BLIT_DST_ADDR, BusAddr(t, dx, dy));
    BlitWrite(BLIT_DST_STRIDE, t->Width * 2);
    BlitWrite(BLIT_SRC_CTRL, BLIT_SRC_16BPP | ((sx & 1) ? BLIT_ODD_X : 0));
    BlitWrite(BLIT_SRC_ADDR, BusAddr(s, sx, sy));
    BlitWrite(BLIT_SRC_STRIDE, s->Width * 2);
    BlitWrite(BLIT_PAT_CTRL, 0);
    BlitWrite(BLIT_SIZE, w | (h << 16));
    BlitWrite(BLIT_OP, BLIT_OP_KEYCOPY);
    BlitWrite(BLIT_STATUS, 1);
}

// The whole back buffer into the frame buffer the display shows. Nothing
// waits for the copy, nor for the display's vertical blank.
static void RegsFlip()
{
    RegsWait();
    BlitWrite(BLIT_DST_CTRL, BLIT_DST_16BPP);
    BlitWrite(BLIT_DST_ADDR, FRAMEBUFFER_PHYS);
    BlitWrite(BLIT_DST_STRIDE, SCREEN_W * 2);
    BlitWrite(BLIT_SRC_CTRL, BLIT_SRC_16BPP);
    BlitWrite(BLIT_SRC_ADDR, BACKBUFFER_PHYS);
    BlitWrite(BLIT_SRC_STRIDE, SCREEN_W * 2);
    BlitWrite(BLIT_PAT_CTRL, 0);
    BlitWrite(BLIT_SIZE, SCREEN_W | (SCREEN_H << 16));
    BlitWrite(BLIT_OP, BLIT_OP_FLIP);
    BlitWrite(BLIT_STATUS, 1);
}

// The blitter reads RAM, not the CPU's data cache: what the CPU drew into
// upper memory must be written back before a blitter operation reads it.
// The call (ARM Linux's private cache flush, start, end and flags in r0-r2)
// is given the whole window, whichever surface asked.
static void RegsFlush(const Surface *s)
{
#ifdef __arm__
    register uintptr_t start asm("r0") = (uintptr_t)UpperMem;
    register uintptr_t end asm("r1") = (uintptr_t)(UpperMem + UPPER_SIZE);
    register uintptr_t flags asm("r2") = 0;
    asm volatile("swi #0x9f0002" : "+r"(start) : "r"(end), "r"(flags) : "memory");
#endif
}

const DisplayBackend RegsBackend = { RegsInit, RegsDestroy, RegsFill, RegsCopy, RegsFlip, RegsWait, RegsFlush };
