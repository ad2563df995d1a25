// The display backend without a blitter: every blitter operation is done at
// once by the CPU, so waiting and flushing have nothing to do.
#include "Platform.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "soft/SoftBlit.h"


/*
** The plain C loops, for machines without vector code of ours. They work a
** machine word at a time (two pixels on 32-bit ARM, four on 64-bit) and
** without a branch per pixel: a key test becomes a mask, and the result is
** (src & m) | (dst & ~m).
*/

typedef uintptr_t Word;
#define LANES ((int)(sizeof(Word) / 2))

static const Word Ones = ~(Word)0 / 0xFFFF;   // 0x0001 in every 16-bit lane
static const Word Keys = (~(Word)0 / 0xFFFF) * COLOUR_KEY;
static const Word Low = (~(Word)0 / 0xFFFF) * 0x7FFF;
static const Word High = (~(Word)0 / 0xFFFF) * 0x8000;

// All ones in the lanes that do not hold the key. A lane of s ^ Keys is zero
// exactly at the key; adding 0x7FFF to its low 15 bits sets the top bit of
// every other lane, and no lane carries into the next.
static inline Word CopyMask(Word s)
{
    Word t = s ^ Keys;
    Word top = (((t & Low) + Low) | t) & High;
    return top | (top - (top >> 15));
}

// Words are read and written where they lie aligned, which is what a
// machine without unaligned access (the console's ARM9) needs; may_alias
// lets a word stand for pixels.
typedef Word __attribute__((may_alias)) PixelWord;
#define WORD_MISALIGN(p) ((uintptr_t)(p) & (sizeof(Word) - 1))

static inline void KeyPixel(uint16_t *d, uint16_t s)
{
    uint16_t m = (uint16_t)-(uint16_t)(s != COLOUR_KEY);
    *d = (uint16_t)((s & m) | (*d & ~m));
}

static inline Word KeyWord(Word s, Word d)
{
    Word m = CopyMask(s);
    return (s & m) | (d & ~m);
}

// Single pixels until the destination is word-aligned, then whole words.
// A source that lies k pixels off its word boundary is read as aligned
// words and each source word put together from two of them; every word
// read holds at least one pixel of the rectangle, so no read reaches a word
// the rectangle does not touch.
static inline void KeyRowScalar(uint16_t *d, const uint16_t *s, int n)
{
    int i = 0;
    for (; i < n && WORD_MISALIGN(d + i); i++)
        KeyPixel(d + i, s[i]);
    PixelWord *dw = (PixelWord *)(d + i);
    int k = (int)(WORD_MISALIGN(s + i) / 2);
    if (k == 0) {
        const PixelWord *sw = (const PixelWord *)(s + i);
        for (; i + LANES <= n; i += LANES, sw++, dw++)
            *dw = KeyWord(*sw, *dw);
    } else if (i + LANES <= n) {
        const PixelWord *sw = (const PixelWord *)(s + i - k);
        const unsigned lo = 16 * k, hi = 8 * sizeof(Word) - lo;
        Word a = *sw++;
        for (; i + LANES <= n; i += LANES, sw++, dw++) {
            Word b = *sw;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            Word sv = (a << lo) | (b >> hi);
#else
            Word sv = (a >> lo) | (b << hi);
#endif
            *dw = KeyWord(sv, *dw);
            a = b;
        }
    }
    for (; i < n; i++)
        KeyPixel(d + i, s[i]);
}

static void KeyScalar(uint16_t *d, int dp, const uint16_t *s, int sp, int w, int h)
{
    for (; h > 0; h--, d += dp, s += sp)
        KeyRowScalar(d, s, w);
}

static void FillScalar(uint16_t *d, int pitch, int w, int h, uint16_t c)
{
    Word cv = Ones * c;
    for (; h > 0; h--, d += pitch) {
        int i = 0;
        for (; i < w && WORD_MISALIGN(d + i); i++)
            d[i] = c;
        for (PixelWord *dw = (PixelWord *)(d + i); i + LANES <= w; i += LANES)
            *dw++ = cv;
        for (; i < w; i++)
            d[i] = c;
    }
}

const SoftBlitLoops SoftBlitScalar = { KeyScalar, FillScalar };

/*
** Choosing the loops
*/

#if defined(__x86_64__)
static const SoftBlitLoops *Loops = &SoftBlitSse2;   // every x86-64 has SSE2
static int LoopsPath = SOFTBLIT_SSE2;
#else
static const SoftBlitLoops *Loops = &SoftBlitScalar;
static int LoopsPath = SOFTBLIT_SCALAR;
#endif

int SoftBlitBest()
{
#if defined(__x86_64__)
    return SoftCpuHasAvx2() ? SOFTBLIT_AVX2 : SOFTBLIT_SSE2;
#else
    return SOFTBLIT_SCALAR;
#endif
}

int SoftBlitUse(int path)
{
    switch (path) {
    case SOFTBLIT_SCALAR:
        Loops = &SoftBlitScalar;
        break;
#if defined(__x86_64__)
    case SOFTBLIT_SSE2:
        Loops = &SoftBlitSse2;
        break;
    case SOFTBLIT_AVX2:
        if (!SoftCpuHasAvx2())
            return LoopsPath;
        Loops = &SoftBlitAvx2;
        break;
#endif
    default:
        return LoopsPath;
    }
    LoopsPath = path;
    return LoopsPath;
}

int SoftBlitPath()
{
    return LoopsPath;
}

const char *SoftBlitName(int path)
{
    static const char *const names[SOFTBLIT_PATHS] = { "scalar", "sse2", "avx2" };
    return path >= 0 && path < SOFTBLIT_PATHS ? names[path] : "?";
}

/*
** The backend
*/

static void SoftInit()
{
    SoftBlitUse(SoftBlitBest());
}

static void SoftFill(Surface *t, int x1, int y1, int x2, int y2, int colour)
{
    int w = x2 - x1 + 1, h = y2 - y1 + 1;
    // Whole rows follow each other without gaps: one long run.
    if (w == t->Width) {
        w *= h;
        h = 1;
    }
    Loops->Fill(t->Pixels + y1 * t->Width + x1, t->Width, w, h, (uint16_t)colour);
}

static void SoftCopy(const Surface *s, int sx, int sy, int w, int h, Surface *t, int dx, int dy)
{
    if (w == s->Width && w == t->Width) {
        w *= h;
        h = 1;
    }
    Loops->Key(t->Pixels + dy * t->Width + dx, t->Width,
               s->Pixels + sy * s->Width + sx, s->Width, w, h);
}

// The back buffer goes straight to the screen: nothing here scans out a
// frame buffer, so copying into one first would only copy the frame twice.
static void SoftFlip()
{
    PlatformPresent((const uint16_t *)(UpperMem + BACKBUFFER_OFFSET));
}

// Everything is done by the time a call returns, and the CPU has no cache
// that another reader could miss.
static void SoftNothing() {}
static void SoftNoFlush(const Surface *s) {}

const DisplayBackend SoftBackend = { SoftInit, SoftNothing, SoftFill, SoftCopy, SoftFlip, SoftNothing, SoftNoFlush };
