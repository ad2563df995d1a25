// The console's hardware as the register backend sees it: the system
// register block, the frame buffer and the 2D blitter's register block, all
// reached through "/dev/mem".
//
// On the console (PP_CONSOLE) a register access is a volatile 32-bit load or
// store in the mapped block. Everywhere else the same backend code runs
// against the blitter model, which stands in for "/dev/mem" and whose
// registers are reached through two calls instead of a mapping, so that it
// sees every access in program order.
#ifndef REGS_H
#define REGS_H

#include <stddef.h>
#include <stdint.h>

#include "GP2xSurface.h"

// Blitter registers, by byte offset in the block.
#define BLIT_DST_CTRL   0x00
#define BLIT_DST_ADDR   0x04
#define BLIT_DST_STRIDE 0x08
#define BLIT_SRC_CTRL   0x0C
#define BLIT_SRC_ADDR   0x10
#define BLIT_SRC_STRIDE 0x14
#define BLIT_PAT_CTRL   0x20
#define BLIT_PAT_FG     0x24
#define BLIT_PAT_BG     0x28
#define BLIT_SIZE       0x2C
#define BLIT_OP         0x30
#define BLIT_STATUS     0x34

// Control values: 16-bit pixels, bit 4 for a first pixel in the upper half
// of its 32-bit word (an odd X, since every row starts word-aligned).
#define BLIT_DST_16BPP  0x60
#define BLIT_SRC_16BPP  0x1A0
#define BLIT_ODD_X      0x10
#define BLIT_PAT_SOLID  0x30

// Operation values: a raster operation in the low byte, the directions,
// bit 10 for the flip, and the colour key (bit 11, the key in bits 16-31).
#define BLIT_ROP_SRC    0xCCu     // the source
#define BLIT_ROP_PAT    0xF0u     // the pattern
#define BLIT_LTR        0x100u    // left to right
#define BLIT_TTB        0x200u    // top to bottom
#define BLIT_FLIPPED    0x400u
#define BLIT_KEYED      0x800u
#define BLIT_KEY(c)     ((uint32_t)(c) << 16)

#define BLIT_OP_FILL    (BLIT_ROP_PAT | BLIT_LTR | BLIT_TTB)
#define BLIT_OP_KEYCOPY (BLIT_KEY(COLOUR_KEY) | BLIT_KEYED | BLIT_ROP_SRC | BLIT_LTR | BLIT_TTB)
#define BLIT_OP_FLIP    (BLIT_FLIPPED | BLIT_ROP_SRC | BLIT_LTR | BLIT_TTB)

#define BLIT_BUSY       1

// Physical ranges mapped at start-up, and the frame buffer's
// (FRAMEBUFFER_PHYS, SCREEN_BYTES).
#define SYSREGS_PHYS    0xC0000000u
#define SYSREGS_SIZE    0x10000
#define BLITTER_PHYS    0xE0020000u
#define BLITTER_SIZE    256

// The two clock-enable registers of the system block (16-bit).
#define SYS_CLK_IO      0x904   // bit 10: the fast I/O clock
#define SYS_CLK_GFX     0x90A   // bit 2: the graphics clock; all bits are set

extern int memfd;
extern volatile uint16_t *memregs16;
extern volatile uint32_t *memregs32;
extern void *fb0;
extern volatile uint32_t *blitter32;

#ifdef PP_CONSOLE

static inline uint32_t BlitRead(uint32_t off) { return blitter32[off >> 2]; }
static inline void BlitWrite(uint32_t off, uint32_t v) { blitter32[off >> 2] = v; }

#else

#include "model/BlitterModel.h"

static inline uint32_t BlitRead(uint32_t off) { return ModelRead(off); }
static inline void BlitWrite(uint32_t off, uint32_t v) { ModelWrite(off, v); }

#endif

#endif
