// The vector loops of the software backend on x86-64: SSE2, which every
// x86-64 has, and AVX2, compiled for it here function by function and used
// only when the processor reports it, so the build stays generic.
//
// A keyed copy loads the source and the destination, compares the source
// with the key and blends: the same work for every pixel, whatever the
// picture holds. A row that is not a whole number of vectors ends with one
// vector that overlaps the one before it; writing a pixel again gives the
// same value (key: the destination kept, else the source), so the overlap
// is harmless as long as source and destination are apart.
#if defined(__x86_64__)

#include "GP2xSurface.h"
#include "soft/SoftBlit.h"

#include <immintrin.h>

#define AVX2 __attribute__((target("avx2")))

int SoftCpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

/*
** SSE2: eight pixels a vector
*/

static inline void Key8(uint16_t *d, const uint16_t *s, __m128i key)
{
    __m128i v = _mm_loadu_si128((const __m128i *)s);
    __m128i o = _mm_loadu_si128((const __m128i *)d);
    __m128i m = _mm_cmpeq_epi16(v, key);
    _mm_storeu_si128((__m128i *)d, _mm_or_si128(_mm_and_si128(m, o), _mm_andnot_si128(m, v)));
}

static inline void Key4(uint16_t *d, const uint16_t *s, __m128i key)
{
    __m128i v = _mm_loadl_epi64((const __m128i *)s);
    __m128i o = _mm_loadl_epi64((const __m128i *)d);
    __m128i m = _mm_cmpeq_epi16(v, key);
    _mm_storel_epi64((__m128i *)d, _mm_or_si128(_mm_and_si128(m, o), _mm_andnot_si128(m, v)));
}

// Under eight pixels: two overlapping halves, or one pixel at a time.
static inline void KeyShort(uint16_t *d, const uint16_t *s, int n, __m128i key)
{
    if (n >= 4) {
        Key4(d, s, key);
        Key4(d + n - 4, s + n - 4, key);
        return;
    }
    for (int i = 0; i < n; i++) {
        uint16_t m = (uint16_t)-(uint16_t)(s[i] != COLOUR_KEY);
        d[i] = (uint16_t)((s[i] & m) | (d[i] & ~m));
    }
}

// Pointers walk the row, so the loop does no index arithmetic.
static inline void KeyRowSse2(uint16_t *d, const uint16_t *s, int n, __m128i key)
{
    if (n < 8) {
        KeyShort(d, s, n, key);
        return;
    }
    uint16_t *end = d + n;
    const uint16_t *send = s + n;
    for (; d + 16 <= end; d += 16, s += 16) {
        Key8(d, s, key);
        Key8(d + 8, s + 8, key);
    }
    if (d + 8 <= end) {
        Key8(d, s, key);
        d += 8;
    }
    if (d < end)
        Key8(end - 8, send - 8, key);
}

static void KeySse2(uint16_t *d, int dp, const uint16_t *s, int sp, int w, int h)
{
    const __m128i key = _mm_set1_epi16((short)COLOUR_KEY);
    // A glyph row is exactly one vector.
    if (w == 8) {
        for (; h > 0; h--, d += dp, s += sp)
            Key8(d, s, key);
        return;
    }
    for (; h > 0; h--, d += dp, s += sp)
        KeyRowSse2(d, s, w, key);
}

static inline void FillShort(uint16_t *d, int n, __m128i c)
{
    if (n >= 4) {
        _mm_storel_epi64((__m128i *)d, c);
        _mm_storel_epi64((__m128i *)(d + n - 4), c);
        return;
    }
    for (int i = 0; i < n; i++)
        d[i] = (uint16_t)_mm_cvtsi128_si32(c);
}

static inline void FillRowSse2(uint16_t *d, int n, __m128i c)
{
    if (n < 8) {
        FillShort(d, n, c);
        return;
    }
    uint16_t *end = d + n;
    for (; d + 32 <= end; d += 32) {
        _mm_storeu_si128((__m128i *)d, c);
        _mm_storeu_si128((__m128i *)(d + 8), c);
        _mm_storeu_si128((__m128i *)(d + 16), c);
        _mm_storeu_si128((__m128i *)(d + 24), c);
    }
    for (; d + 8 <= end; d += 8)
        _mm_storeu_si128((__m128i *)d, c);
    if (d < end)
        _mm_storeu_si128((__m128i *)(end - 8), c);
}

static void FillSse2(uint16_t *d, int pitch, int w, int h, uint16_t colour)
{
    const __m128i c = _mm_set1_epi16((short)colour);
    for (; h > 0; h--, d += pitch)
        FillRowSse2(d, w, c);
}

const SoftBlitLoops SoftBlitSse2 = { KeySse2, FillSse2 };

/*
** AVX2: sixteen pixels a vector; narrower rows take the SSE2 loops
*/

AVX2 static inline void Key16(uint16_t *d, const uint16_t *s, __m256i key)
{
    __m256i v = _mm256_loadu_si256((const __m256i *)s);
    __m256i m = _mm256_cmpeq_epi16(v, key);
    __m256i o = _mm256_loadu_si256((const __m256i *)d);
    _mm256_storeu_si256((__m256i *)d, _mm256_blendv_epi8(v, o, m));
}

AVX2 static void KeyAvx2(uint16_t *d, int dp, const uint16_t *s, int sp, int w, int h)
{
    if (w < 16) {
        KeySse2(d, dp, s, sp, w, h);
        return;
    }
    const __m256i key = _mm256_set1_epi16((short)COLOUR_KEY);
    // An icon row is exactly one vector.
    if (w == 16) {
        for (; h > 0; h--, d += dp, s += sp)
            Key16(d, s, key);
        return;
    }
    for (; h > 0; h--, d += dp, s += sp) {
        uint16_t *p = d, *end = d + w;
        const uint16_t *q = s;
        for (; p + 32 <= end; p += 32, q += 32) {
            Key16(p, q, key);
            Key16(p + 16, q + 16, key);
        }
        if (p + 16 <= end) {
            Key16(p, q, key);
            p += 16;
        }
        if (p < end)
            Key16(end - 16, s + w - 16, key);
    }
}

AVX2 static void FillAvx2(uint16_t *d, int pitch, int w, int h, uint16_t colour)
{
    if (w < 16) {
        FillSse2(d, pitch, w, h, colour);
        return;
    }
    const __m256i c = _mm256_set1_epi16((short)colour);
    for (; h > 0; h--, d += pitch) {
        uint16_t *p = d, *end = d + w;
        for (; p + 64 <= end; p += 64) {
            _mm256_storeu_si256((__m256i *)p, c);
            _mm256_storeu_si256((__m256i *)(p + 16), c);
            _mm256_storeu_si256((__m256i *)(p + 32), c);
            _mm256_storeu_si256((__m256i *)(p + 48), c);
        }
        for (; p + 16 <= end; p += 16)
            _mm256_storeu_si256((__m256i *)p, c);
        if (p < end)
            _mm256_storeu_si256((__m256i *)(end - 16), c);
    }
}

const SoftBlitLoops SoftBlitAvx2 = { KeyAvx2, FillAvx2 };

#endif
