// The kit's noise: the hashed lattice and value noise of the splash and the level backdrops.
#ifndef KIT_NOISE_H
#define KIT_NOISE_H

#include <stdint.h>

// Which 24 of a lattice hash's bits give a number in 0 .. <1: the splash
// takes the low ones, the backdrops the high ones.
enum NoiseBits { NOISE_LOW = 0, NOISE_HIGH = 8 };

// x, y and a seed mixed into 32 bits.
uint32_t NoiseHash(uint32_t x, uint32_t y, uint32_t seed);

// A hash as a number in 0 .. <1.
template <class Real> Real NoiseUnit(uint32_t hash, NoiseBits bits);

// Value noise: the hashes of the four lattice corners around (x, y),
// blended with a smoothstep; 0 .. <1.
template <class Real> Real ValueNoise(Real x, Real y, uint32_t seed, NoiseBits bits);

// Octaves of value noise, the first at the given scale and half strength,
// each next one twice as fine, half as strong and seeded one higher; the
// plain sum.
template <class Real> Real NoiseOctaves(Real x, Real y, uint32_t seed, int octaves, Real scale, NoiseBits bits);

#endif
