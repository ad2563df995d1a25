// Fixed-point geometry: integer vectors, the integer square root and the
// sine/cosine table. World units carry 13 fraction bits (8192 per pixel);
// angles run 4096 to the full turn, 0 pointing right, 1024 down.
#ifndef VECTOR_H
#define VECTOR_H

#include <stdint.h>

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

int32_t INTsqrt(int32_t n);
void LoadSinCosTable();

extern int32_t SinCosTable[5120];
extern int32_t *Sin;
extern int32_t *Cos;

#endif
