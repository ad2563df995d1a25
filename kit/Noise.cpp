// Built for float (the backdrops) and double (the splash): every shipped
// picture depends on these exact operations, so they stay as they are.
#include "kit/Noise.h"

#include <math.h>

uint32_t NoiseHash(uint32_t x, uint32_t y, uint32_t seed)
{
    // Unsigned arithmetic wraps modulo 2^32, so a lattice coordinate of -1 arrives as 0xFFFFFFFF
    // and hashes like any other.
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

template <class Real> Real NoiseUnit(uint32_t hash, NoiseBits bits)
{
    // 24 bits fit a float exactly; the largest result is 16777215/16777216, just under 1.
    return (Real)(hash >> bits & 0xFFFFFF) / (Real)16777216;
}

template <class Real> Real ValueNoise(Real x, Real y, uint32_t seed, NoiseBits bits)
{
    // floor, not a plain cast, keeps the cells even below zero: -0.25 lies in cell -1 at fx 0.75.
    int ix = (int)floor(x), iy = (int)floor(y);
    Real fx = x - ix, fy = y - iy;
    // The curve is flat at 0 and 1, so neighbouring cells join without a crease: 0.25 becomes
    // 0.0625 * 2.5 = 0.15625.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    Real a = NoiseUnit<Real>(NoiseHash(ix, iy, seed), bits);
    Real b = NoiseUnit<Real>(NoiseHash(ix + 1, iy, seed), bits);
    Real c = NoiseUnit<Real>(NoiseHash(ix, iy + 1, seed), bits);
    Real d = NoiseUnit<Real>(NoiseHash(ix + 1, iy + 1, seed), bits);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

template <class Real> Real NoiseOctaves(Real x, Real y, uint32_t seed, int octaves, Real scale, NoiseBits bits)
{
    Real sum = 0, amp = 0.5;
    for (int o = 0; o < octaves; o++) {
        sum += amp * ValueNoise(x * scale, y * scale, seed + o, bits);
        amp *= 0.5;
        scale *= 2;
    }
    return sum;
}

// The template bodies are here and not in the header, so other files can link only to the types
// listed.
template float NoiseUnit<float>(uint32_t, NoiseBits);
template double NoiseUnit<double>(uint32_t, NoiseBits);
template float ValueNoise<float>(float, float, uint32_t, NoiseBits);
template double ValueNoise<double>(double, double, uint32_t, NoiseBits);
template float NoiseOctaves<float>(float, float, uint32_t, int, float, NoiseBits);
template double NoiseOctaves<double>(double, double, uint32_t, int, double, NoiseBits);
