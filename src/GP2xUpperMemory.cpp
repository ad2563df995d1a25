#include "GP2xUpperMemory.h"
#include "Platform.h"

#include <stdio.h>
#include <string.h>

uint8_t *UpperMem;
int Uppermemfd = -1;
int32_t TakenSize[UPPER_BLOCKS];

void InitUpperMem()
{
    UpperMem = (uint8_t *)PlatformMapUpperMem(&Uppermemfd);

    memset(TakenSize, 0, sizeof(TakenSize));
    TakenSize[22528] = 32;   // kept out of use
    TakenSize[BACKBUFFER_OFFSET / UPPER_BLOCK] = SCREEN_BYTES / UPPER_BLOCK;
    TakenSize[FRAMEBUFFER_OFFSET / UPPER_BLOCK] = SCREEN_BYTES / UPPER_BLOCK;
}

void DestroyUpperMem()
{
    PlatformUnmapUpperMem(Uppermemfd);
    Uppermemfd = -1;
    UpperMem = NULL;
}

// First fit from block 0; a run is skipped by the length in its first entry.
void *UpperMalloc(uint32_t size, uint32_t *physOut)
{
    uint32_t n = (size - 1) / UPPER_BLOCK + 1;
    uint32_t i = 0;

    while (n <= UPPER_BLOCKS && i <= UPPER_BLOCKS - n) {
        if (TakenSize[i] != 0) {
            i += TakenSize[i];
            continue;
        }
        uint32_t k = 1;
        while (k < n && TakenSize[i + k] == 0)
            k++;
        if (k == n) {
            TakenSize[i] = (int32_t)n;
            uint8_t *p = UpperMem + i * UPPER_BLOCK;
            memset(p, 0, size);
            if (physOut)
                *physOut = UPPER_PHYS + i * UPPER_BLOCK;
            return p;
        }
        i += k;
    }
    printf("UpperMalloc: Out of memory... not good!\n");
    return NULL;
}

// The offset is taken at pointer width: cut to 32 bits, a pointer a
// multiple of 4 GB away (NULL, for some windows) would land inside.
void UpperFree(void *p)
{
    uintptr_t off = (uintptr_t)p - (uintptr_t)UpperMem;
    if (off >= UPPER_SIZE) {
        fprintf(stderr, "UpperFree of not UpperMalloced mem: %p\n", p);
        return;
    }
    if (off % UPPER_BLOCK != 0)
        fprintf(stderr, "UpperFree error: %p\n", p);
    TakenSize[off / UPPER_BLOCK] = 0;
}
