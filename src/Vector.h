// Fixed-point geometry: the units, integer vectors, the integer square root
// and the sine/cosine table.
#ifndef VECTOR_H
#define VECTOR_H

#include <stdint.h>

// World units: positions carry WORLD_BITS fraction bits, WORLD_UNIT world
// units to the pixel. To pixels is an arithmetic shift, so it floors: -1
// world unit lies in pixel -1.
#define WORLD_BITS 13
#define WORLD_UNIT (1 << WORLD_BITS)

// Angle units: ANGLES to the full turn, 0 pointing right and a quarter turn
// down. An angle is any 32-bit value; only its low bits (ANGLE_MASK) index
// the tables, so -1 and ANGLES - 1 are the same direction.
#define ANGLE_BITS 12
#define ANGLES (1 << ANGLE_BITS)
#define ANGLE_MASK (ANGLES - 1)
#define QUARTER_TURN (ANGLES / 4)

// Table entries carry TRIG_BITS fraction bits (1.0 would be 4096; the
// largest entry is 4095).
#define TRIG_BITS 12

class TVector {
public:
    int32_t X, Y;

    TVector() : X(0), Y(0) {}
    TVector(int32_t x, int32_t y) : X(x), Y(y) {}

    int32_t VSize() const;
    int32_t VSize2() const;
    TVector Rot90() const;
    void Normalize();
    TVector Normal() const;
};

static inline int32_t ToPixels(int32_t w) { return w >> WORLD_BITS; }
static inline TVector ToPixels(TVector w) { return TVector(ToPixels(w.X), ToPixels(w.Y)); }
// Wraps, as every sum and product of the world does.
static inline int32_t ToWorld(int32_t p) { return (int32_t)((uint32_t)p << WORLD_BITS); }
static inline TVector ToWorld(TVector p) { return TVector(ToWorld(p.X), ToWorld(p.Y)); }
// Scripts give degrees; multiplied first, then divided toward zero.
static inline int32_t DegreesToAngle(int32_t d) { return d * ANGLES / 360; }

int32_t INTsqrt(int32_t n);
void LoadSinCosTable();

// Sin reads entries 0 .. ANGLES - 1, Cos a quarter turn later, so both are
// good for every masked angle.
extern int32_t SinCosTable[ANGLES + QUARTER_TURN];
extern int32_t *Sin;
extern int32_t *Cos;

#endif
