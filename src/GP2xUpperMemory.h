// Upper memory: a 32 MB window handed out in 1024-byte blocks, each run
// known by its CPU address and by the bus address the blitter uses.
#ifndef GP2XUPPERMEMORY_H
#define GP2XUPPERMEMORY_H

#include <stdint.h>

#include "Config.h"

#define UPPER_SIZE 0x2000000u
#define UPPER_PHYS 0x2000000u
#define UPPER_BLOCK 1024u
#define UPPER_BLOCKS 32768

// The two screen-sized buffers, by their place in the window: the display
// shows the frame buffer, the loops draw into the back buffer. Their blocks
// are never handed out.
#define SCREEN_BYTES (SCREEN_W * SCREEN_H * 2)
#define FRAMEBUFFER_OFFSET 0x1101000u
#define BACKBUFFER_OFFSET 0x1381000u
#define FRAMEBUFFER_PHYS (UPPER_PHYS + FRAMEBUFFER_OFFSET)
#define BACKBUFFER_PHYS (UPPER_PHYS + BACKBUFFER_OFFSET)

extern uint8_t *UpperMem;
extern int Uppermemfd;
extern int32_t TakenSize[UPPER_BLOCKS];

void InitUpperMem();
void DestroyUpperMem();
void *UpperMalloc(uint32_t size, uint32_t *physOut);
void UpperFree(void *p);

#endif
