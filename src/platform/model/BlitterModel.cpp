#include "model/BlitterModel.h"
#include "regs/Regs.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Platform.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

ModelAccess ModelLog[MODEL_LOG_MAX];
int ModelLogCount;
int ModelLogOn;
int ModelFaults;
int ModelOps;
int ModelShown;
int ModelRefuseOpen;
uint32_t ModelRefusePhys;
void (*ModelOnShow)(const uint16_t *frame);

#define NREGS (BLITTER_SIZE / 4)

static uint32_t Regs[NREGS];      // as the CPU last wrote them
static uint32_t Started[NREGS];   // as they stood at the start write
static int Pending;               // started, not carried out yet
static int Busy;                  // started, not yet reported idle
static uint32_t SysRegs[SYSREGS_SIZE / 4];
static int DevFd = -1;

/*
** "/dev/mem"
*/

int ModelOpen(const char *path, int flags)
{
    if (ModelRefuseOpen || strcmp(path, "/dev/mem") != 0)
        return -1;
    // A real descriptor, so that it is unique and closing it is real.
    DevFd = open("/dev/null", flags);
    return DevFd;
}

int ModelClose(int fd)
{
    if (fd < 0 || fd != DevFd)
        return -1;
    DevFd = -1;
    return close(fd);
}

void *ModelMmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset)
{
    uint32_t phys = (uint32_t)offset;
    if (fd < 0 || fd != DevFd || (ModelRefusePhys && phys == ModelRefusePhys))
        return MAP_FAILED;
    if (phys == SYSREGS_PHYS && len <= SYSREGS_SIZE)
        return SysRegs;
    if (phys == BLITTER_PHYS && len <= BLITTER_SIZE)
        return Regs;
    // RAM above the kernel's is the machine's upper-memory window.
    if (phys >= UPPER_PHYS && phys - UPPER_PHYS < UPPER_SIZE && len <= UPPER_SIZE - (phys - UPPER_PHYS)) {
        int unused;
        uint8_t *window = (uint8_t *)PlatformMapUpperMem(&unused);
        return window ? window + (phys - UPPER_PHYS) : MAP_FAILED;
    }
    return MAP_FAILED;
}

/*
** Faults and the log
*/

static void Fault(const char *what, uint32_t value)
{
    // A broken frame loop would say it every frame: the first few suffice.
    if (ModelFaults < 20)
        fprintf(stderr, "blitter model: %s (0x%08X)\n", what, value);
    ModelFaults++;
}

static void Log(int write, uint32_t off, uint32_t value)
{
    if (!ModelLogOn || ModelLogCount >= MODEL_LOG_MAX)
        return;
    ModelAccess &a = ModelLog[ModelLogCount++];
    a.Write = (uint8_t)write;
    a.Offset = (uint8_t)off;
    a.Value = value;
}

void ModelLogStart()
{
    ModelLogCount = 0;
    ModelLogOn = 1;
}

void ModelReset()
{
    memset(Regs, 0, sizeof(Regs));
    memset(Started, 0, sizeof(Started));
    Pending = Busy = 0;
    ModelLogCount = 0;
    ModelLogOn = 0;
    ModelFaults = ModelOps = ModelShown = 0;
    ModelRefuseOpen = 0;
    ModelRefusePhys = 0;
    ModelOnShow = NULL;
}

int ModelPending()
{
    return Pending;
}

/*
** Carrying out an operation
*/

static uint32_t Reg(uint32_t off)
{
    return Started[off >> 2];
}

// The first pixel of a rectangle: the control word's bit 4 says which half
// of the addressed 32-bit word it is, as the hardware takes it; an address
// that disagrees with it is a fault, and the pixels land where bit 4 says.
static int FirstPixel(uint32_t ctrl, uint32_t addr, uint32_t *bus)
{
    if (addr & 1) {
        Fault("pixel address not 16-bit aligned", addr);
        return 0;
    }
    if (((addr >> 1) & 1) != ((ctrl >> 4) & 1))
        Fault("odd-X bit does not match the address", addr);
    *bus = (addr & ~3u) + ((ctrl & BLIT_ODD_X) ? 2 : 0);
    return 1;
}

// CPU pointer to a rectangle of h rows w pixels wide, rows stride bytes
// apart, at a bus address; null when any of it lies outside upper memory.
static uint16_t *Window(uint32_t bus, uint32_t stride, uint32_t w, uint32_t h)
{
    uint64_t end = (uint64_t)bus + (uint64_t)(h - 1) * stride + (uint64_t)w * 2;
    if (!UpperMem || bus < UPPER_PHYS || end > (uint64_t)UPPER_PHYS + UPPER_SIZE) {
        Fault("rectangle outside upper memory", bus);
        return NULL;
    }
    if (stride & 1) {
        Fault("odd stride", stride);
        return NULL;
    }
    return (uint16_t *)(UpperMem + (bus - UPPER_PHYS));
}

static int TouchesFrameBuffer(uint32_t bus, uint32_t stride, uint32_t w, uint32_t h)
{
    uint64_t end = (uint64_t)bus + (uint64_t)(h - 1) * stride + (uint64_t)w * 2;
    return bus < FRAMEBUFFER_PHYS + SCREEN_BYTES && end > FRAMEBUFFER_PHYS;
}

static void CarryOut()
{
    uint32_t op = Reg(BLIT_OP), rop = op & 0xFF;   // the raster operation
    uint32_t size = Reg(BLIT_SIZE), w = size & 0xFFFF, h = size >> 16;
    uint32_t dctrl = Reg(BLIT_DST_CTRL), dstride = Reg(BLIT_DST_STRIDE);
    uint32_t dbus;

    // Only what the system programs: left to right, top to bottom, 16-bit
    // pixels, a solid fill or a copy with or without the key.
    if ((op & (BLIT_LTR | BLIT_TTB)) != (BLIT_LTR | BLIT_TTB) || (op & 0xF000) != 0) {
        Fault("operation not modelled", op);
        return;
    }
    if ((dctrl & ~BLIT_ODD_X) != BLIT_DST_16BPP) {
        Fault("destination control not modelled", dctrl);
        return;
    }
    if (w == 0 || h == 0) {
        Fault("empty size", size);
        return;
    }
    if (!FirstPixel(dctrl, Reg(BLIT_DST_ADDR), &dbus))
        return;
    uint16_t *d = Window(dbus, dstride, w, h);
    if (!d)
        return;
    uint32_t dpitch = dstride / 2;

    if (rop == BLIT_ROP_PAT) {
        if (Reg(BLIT_PAT_CTRL) != BLIT_PAT_SOLID || (op & BLIT_KEYED)) {
            Fault("pattern not modelled", Reg(BLIT_PAT_CTRL));
            return;
        }
        uint16_t c = (uint16_t)Reg(BLIT_PAT_FG);
        for (uint32_t j = 0; j < h; j++, d += dpitch)
            for (uint32_t i = 0; i < w; i++)
                d[i] = c;
    } else if (rop == BLIT_ROP_SRC) {
        uint32_t sctrl = Reg(BLIT_SRC_CTRL), sstride = Reg(BLIT_SRC_STRIDE), sbus;
        if ((sctrl & ~BLIT_ODD_X) != BLIT_SRC_16BPP || Reg(BLIT_PAT_CTRL) != 0) {
            Fault("source control not modelled", sctrl);
            return;
        }
        if (!FirstPixel(sctrl, Reg(BLIT_SRC_ADDR), &sbus))
            return;
        const uint16_t *s = Window(sbus, sstride, w, h);
        if (!s)
            return;
        uint32_t spitch = sstride / 2;
        int keyed = (op & BLIT_KEYED) != 0;
        uint16_t key = (uint16_t)(op >> 16);
        for (uint32_t j = 0; j < h; j++, d += dpitch, s += spitch)
            for (uint32_t i = 0; i < w; i++)
                if (!keyed || s[i] != key)
                    d[i] = s[i];
    } else {
        Fault("raster operation not modelled", op);
        return;
    }
    ModelOps++;

    if (TouchesFrameBuffer(dbus, dstride, w, h)) {
        const uint16_t *frame = (const uint16_t *)(UpperMem + FRAMEBUFFER_OFFSET);
        ModelShown++;
        if (ModelOnShow)
            ModelOnShow(frame);
        PlatformPresent(frame);
    }
}

/*
** Register accesses
*/

static int BadOffset(uint32_t off)
{
    if (off >= BLITTER_SIZE || (off & 3)) {
        Fault("no such register", off);
        return 1;
    }
    return 0;
}

uint32_t ModelRead(uint32_t off)
{
    if (BadOffset(off))
        return 0;
    uint32_t v = Regs[off >> 2];
    if (off == BLIT_STATUS) {
        // The CPU waits: the operation happens now, and this read still
        // finds it running.
        if (Pending) {
            Pending = 0;
            CarryOut();
            v = BLIT_BUSY;
        } else {
            Busy = 0;
            v = 0;
        }
    }
    Log(0, off, v);
    return v;
}

void ModelWrite(uint32_t off, uint32_t value)
{
    if (BadOffset(off))
        return;
    Log(1, off, value);
    if (Busy) {
        Fault(off == BLIT_STATUS ? "started while busy" : "register written while busy", off);
        return;
    }
    if (off == BLIT_STATUS) {
        if (value & 1) {
            memcpy(Started, Regs, sizeof(Regs));
            Pending = Busy = 1;
        }
        return;
    }
    Regs[off >> 2] = value;
}
