/*
 * Exact-value checks of the integer sine table, the integer square root and TVector. The expected
 * numbers are truncated integers, so a changed rounding or scale shows up as a mismatch. The table
 * has to be loaded before its entries are read; the square root and vector tests do not load it.
 */
#include <gtest/gtest.h>
#include <limits.h>

#include "Vector.h"

TEST(Geometry, SineTableTellingEntries)
{
    LoadSinCosTable();
    const struct { int index, value; } cases[] = {
        { 0, 0 }, { 1, 6 }, { 2, 12 }, { 87, 545 }, { 96, 601 }, { 100, 625 }, { 256, 1567 },
        { 341, 2046 }, { 512, 2896 }, { 682, 3545 }, { 1023, 4095 }, { 1024, 4095 },
        { 2047, 6 }, { 2048, 0 }, { 2049, -6 }, { 2144, -600 }, { 3072, -4095 },
        { 4095, -6 }, { 4096, 0 }, { 4097, 6 }, { 4183, 544 }, { 5119, 4095 },
    };
    for (auto &c : cases)
        EXPECT_EQ(SinCosTable[c.index], c.value) << "entry " << c.index;
    // Fourteen steps from the peak, 4096 * cos(14 * 2 * pi / 4096) is about 4095.06, which
    // truncates to the peak's own 4095.
    for (int i = 1010; i <= 1038; i++)
        EXPECT_EQ(SinCosTable[i], 4095) << "entry " << i;
    EXPECT_EQ(Cos[0], 4095);
    EXPECT_EQ(Sin[1024], 4095);
    EXPECT_EQ(Cos[1024], 0);
    EXPECT_EQ(Cos[2048], -4095);
    EXPECT_EQ(Sin[3072], -4095);
    EXPECT_EQ(Cos[4095], 4095);
    // The upper quarter is computed, not copied: 21 entries differ by one.
    int differ = 0;
    for (int i = 0; i < 1024; i++)
        differ += SinCosTable[i] != SinCosTable[i + 4096];
    EXPECT_EQ(differ, 21);
    // Only the low 12 bits of an angle index the table.
    EXPECT_EQ(Sin[-1 & 4095], Sin[4095]);
    EXPECT_EQ(Cos[(4096 * 7 + 300) & 4095], Cos[300]);
}

TEST(Geometry, IntegerSquareRoot)
{
    const struct { int32_t n, root; } cases[] = {
        { 0, 0 }, { 1, 1 }, { 3, 1 }, { 4, 2 }, { 8, 2 }, { 9, 3 },
        { INT_MAX, 46340 }, { -1, 0 }, { INT_MIN, 0 },
    };
    for (auto &c : cases)
        EXPECT_EQ(INTsqrt(c.n), c.root) << c.n;
    // 46340 squared is 2147395600, the largest square an int32_t holds; one more would overflow k
    // * k.
    for (int32_t k = 1; k <= 46340; k++) {
        ASSERT_EQ(INTsqrt(k * k), k);
        ASSERT_EQ(INTsqrt(k * k - 1), k - 1);
    }
}

TEST(Geometry, VectorOperations)
{
    EXPECT_EQ(TVector(3, 4).VSize(), 5);
    EXPECT_EQ(TVector(-3, -4).VSize(), 5);
    EXPECT_EQ(TVector(1, 1).VSize(), 1);
    EXPECT_EQ(TVector(0, 0).VSize(), 0);
    EXPECT_EQ(TVector(3, 4).VSize2(), 25);
    // A sum that wraps negative has length 0.
    EXPECT_EQ(TVector(40000, 40000).VSize(), 0);

    // A quarter turn maps (x, y) to (y, -x), so four of them give the start back.
    TVector r = TVector(3, 4).Rot90();
    EXPECT_EQ(r.X, 4);
    EXPECT_EQ(r.Y, -3);
    TVector v(3, 4);
    for (int i = 0; i < 4; i++)
        v = v.Rot90();
    EXPECT_EQ(v.X, 3);
    EXPECT_EQ(v.Y, 4);

    // Unit length is 8192: 3 * 8192 / 5 = 4915.2 becomes 4915. The zero vector has no direction
    // and gets (8192, 0).
    const struct { int x, y, nx, ny; } cases[] = {
        { 0, 0, 8192, 0 }, { 3, 4, 4915, 6553 }, { -3, 4, -4915, 6553 },
    };
    for (auto &c : cases) {
        TVector n = TVector(c.x, c.y).Normal();
        EXPECT_EQ(n.X, c.nx);
        EXPECT_EQ(n.Y, c.ny);
        TVector m(c.x, c.y);
        m.Normalize();
        EXPECT_EQ(m.X, c.nx);
        EXPECT_EQ(m.Y, c.ny);
    }
}
