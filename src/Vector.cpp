#include "Vector.h"

#include <math.h>

int32_t SinCosTable[ANGLES + QUARTER_TURN];
int32_t *Sin;
int32_t *Cos;

// Built once at start-up; the decimal period constant and the truncation are
// what give every entry its value, so neither may be "improved".
void LoadSinCosTable()
{
    Sin = SinCosTable;
    Cos = SinCosTable + QUARTER_TURN;
    for (int i = 0; i < ANGLES + QUARTER_TURN; i++) {
        double x = ldexp(i * 6.28318, -ANGLE_BITS);
        SinCosTable[i] = (int32_t)(sin(x) * (1 << TRIG_BITS));
    }
}

// Bit by bit, one result bit per step, root holding twice the partial root.
// Written out so that no step divides or loops.
#define SQRT_STEP(N)                                          \
    do {                                                      \
        int32_t trial = (int32_t)((uint32_t)(root + (1 << (N))) << (N)); \
        if (rem >= trial) {                                   \
            rem -= trial;                                     \
            root += 2 << (N);                                 \
        }                                                     \
    } while (0)

int32_t INTsqrt(int32_t n)
{
    int32_t root = 0, rem = n;
    SQRT_STEP(15); SQRT_STEP(14); SQRT_STEP(13); SQRT_STEP(12);
    SQRT_STEP(11); SQRT_STEP(10); SQRT_STEP(9);  SQRT_STEP(8);
    SQRT_STEP(7);  SQRT_STEP(6);  SQRT_STEP(5);  SQRT_STEP(4);
    SQRT_STEP(3);  SQRT_STEP(2);  SQRT_STEP(1);
    if (rem >= root + 1)
        root += 2;
    return root >> 1;
}

int32_t TVector::VSize2() const
{
    return X * X + Y * Y;
}

int32_t TVector::VSize() const
{
    return INTsqrt(X * X + Y * Y);
}

TVector TVector::Rot90() const
{
    return TVector(Y, -X);
}

TVector TVector::Normal() const
{
    int32_t l = INTsqrt(X * X + Y * Y);
    if (l == 0)
        return TVector(WORLD_UNIT, 0);
    return TVector(ToWorld(X) / l, ToWorld(Y) / l);
}

void TVector::Normalize()
{
    *this = Normal();
}
