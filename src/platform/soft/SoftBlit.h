// The pixel loops behind the software backend. Each machine gets the widest
// loops it can run: on x86-64 SSE2 always and AVX2 when the processor has it,
// picked once at start-up; elsewhere word-wide loops in plain C. Every set of
// loops gives exactly the pixels of the one-pixel-at-a-time definition.
#ifndef SOFTBLIT_H
#define SOFTBLIT_H

#include <stdint.h>

enum { SOFTBLIT_SCALAR, SOFTBLIT_SSE2, SOFTBLIT_AVX2, SOFTBLIT_PATHS };

// Rectangles of w x h pixels, rows pitch pixels apart; w and h above 0.
struct SoftBlitLoops {
    // Copies src to dst, leaving dst where src holds the colour key.
    void (*Key)(uint16_t *dst, int dpitch, const uint16_t *src, int spitch, int w, int h);
    void (*Fill)(uint16_t *dst, int pitch, int w, int h, uint16_t colour);
};

extern const SoftBlitLoops SoftBlitScalar;
#if defined(__x86_64__)
extern const SoftBlitLoops SoftBlitSse2;
extern const SoftBlitLoops SoftBlitAvx2;
int SoftCpuHasAvx2();
#endif

// Switches the backend to a path (tests and benchmarks compare them). A path
// this machine cannot run is refused: the answer is the path now in use.
int SoftBlitUse(int path);
int SoftBlitPath();
// The best path this machine runs; the backend's start-up switches to it.
int SoftBlitBest();
const char *SoftBlitName(int path);

#endif
