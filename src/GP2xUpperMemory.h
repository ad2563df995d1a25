// Upper memory: a 32 MB window handed out in 1024-byte blocks, each run
// known by its CPU address and by the bus address the blitter uses.
#ifndef GP2XUPPERMEMORY_H
#define GP2XUPPERMEMORY_H

#include <stdint.h>

#define UPPER_SIZE 0x2000000u
#define UPPER_PHYS 0x2000000u
#define UPPER_BLOCK 1024u
#define UPPER_BLOCKS 32768

extern uint8_t *UpperMem;
extern int Uppermemfd;
extern int32_t TakenSize[UPPER_BLOCKS];

void InitUpperMem();
void DestroyUpperMem();
void *UpperMalloc(uint32_t size, uint32_t *physOut);
void UpperFree(void *p);

#endif
