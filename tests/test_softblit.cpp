// The software backend's fast loops against the plain one-pixel-at-a-time
// definition, on random pictures, for every loop set this machine can run:
// every width from 0 to 40 and a whole screen row, every start X within a
// vector, and the ways the key can be spread over a row.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Platform.h"
#include "soft/SoftBlit.h"

enum Spread { NO_KEY, HALF_KEY, EVERY_OTHER, ALL_KEY, NEAR_KEY };
static const Spread Spreads[] = { NO_KEY, HALF_KEY, EVERY_OTHER, ALL_KEY, NEAR_KEY };

class SoftBlit : public ::testing::TestWithParam<int> {
protected:
    std::mt19937 rng{ 12345 };

    // On the software backend whatever the build's own is.
    void SetUp() override
    {
        InitUpperMem();
        Backend = &SoftBackend;
        if (SoftBlitUse(GetParam()) != GetParam())
            GTEST_SKIP() << SoftBlitName(GetParam()) << " does not run on this processor";
    }
    void TearDown() override
    {
        SoftBlitUse(SoftBlitBest());
        Backend = GameBackend;
        InitUpperMem();
    }

    uint16_t Any() { return (uint16_t)rng(); }

    // A pixel that is never the key, one that always is, or a mix.
    uint16_t Pixel(Spread spread, int x)
    {
        uint16_t v = Any();
        if (v == COLOUR_KEY)
            v ^= 1;
        switch (spread) {
        case NO_KEY: return v;
        case HALF_KEY: return rng() & 1 ? COLOUR_KEY : v;
        case EVERY_OTHER: return x & 1 ? v : COLOUR_KEY;
        case ALL_KEY: return COLOUR_KEY;
        case NEAR_KEY:   // the key, or the key with one bit changed
            return rng() & 1 ? COLOUR_KEY : (uint16_t)(COLOUR_KEY ^ (1u << (rng() % 16)));
        }
        return v;
    }

    void Paint(Surface &s, Spread spread)
    {
        for (int y = 0; y < s.Height; y++)
            for (int x = 0; x < s.Width; x++)
                s.Pixels[y * s.Width + x] = Pixel(spread, x);
    }
    void Noise(Surface &s) { Paint(s, NO_KEY); }

    static std::vector<uint16_t> Copy(const Surface &s)
    {
        return std::vector<uint16_t>(s.Pixels, s.Pixels + s.Width * s.Height);
    }
};

// The definition of Draw: clipping in its stated order, then every source
// pixel but the key.
static void PlainDraw(const Surface &S, TVector src, TVector size, TVector dst, Surface &T)
{
    if (src.X < 0) { size.X += src.X; dst.X -= src.X; src.X = 0; }
    if (dst.X < 0) { size.X += dst.X; src.X -= dst.X; dst.X = 0; }
    if (src.X + size.X > S.Width) size.X = S.Width - src.X;
    if (dst.X + size.X > T.Width) size.X = T.Width - dst.X;
    if (size.X <= 0) return;
    if (src.Y < 0) { size.Y += src.Y; dst.Y -= src.Y; src.Y = 0; }
    if (dst.Y < 0) { size.Y += dst.Y; src.Y -= dst.Y; dst.Y = 0; }
    if (src.Y + size.Y > S.Height) size.Y = S.Height - src.Y;
    if (dst.Y + size.Y > T.Height) size.Y = T.Height - dst.Y;
    if (size.Y <= 0) return;
    for (int j = 0; j < size.Y; j++)
        for (int i = 0; i < size.X; i++) {
            uint16_t p = S.Pixels[(src.Y + j) * S.Width + src.X + i];
            if (p != COLOUR_KEY)
                T.Pixels[(dst.Y + j) * T.Width + dst.X + i] = p;
        }
}

static void PlainBox(Surface &T, TVector a, TVector b, int colour)
{
    int x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
    int y1 = std::min(a.Y, b.Y), y2 = std::max(a.Y, b.Y);
    for (int y = std::max(y1, 0); y <= std::min(y2, T.Height - 1); y++)
        for (int x = std::max(x1, 0); x <= std::min(x2, T.Width - 1); x++)
            T.Pixels[y * T.Width + x] = (uint16_t)colour;
}

// Rows of 3: the middle one is drawn, the others must stay as they were.
TEST_P(SoftBlit, KeyedCopyEqualsThePlainDefinition)
{
    std::vector<int> widths;
    for (int w = 0; w <= 40; w++)
        widths.push_back(w);
    for (int w : { 47, 48, 63, 64, 65, 320 })
        widths.push_back(w);
    Surface src(360, 3), dst(360, 3), ref(360, 3);
    for (Spread spread : Spreads) {
        Paint(src, spread);
        for (int w : widths)
            for (int sx = 0; sx < 16; sx++)
                for (int dx = 0; dx < 16; dx++) {
                    Noise(dst);
                    memcpy(ref.Pixels, dst.Pixels, 360 * 3 * 2);
                    src.Draw(TVector(sx, 1), TVector(w, 1), TVector(dx, 1), &dst);
                    PlainDraw(src, TVector(sx, 1), TVector(w, 1), TVector(dx, 1), ref);
                    ASSERT_EQ(Copy(dst), Copy(ref)) << "spread " << spread << " w " << w
                                                    << " sx " << sx << " dx " << dx;
                }
    }
}

TEST_P(SoftBlit, ScreenWideAndTallCopies)
{
    // 320 wide on both sides is one run over all rows; 321 and 317 are not.
    const int widths[] = { 320, 317, 321, 333 };
    for (int sw : widths)
        for (Spread spread : Spreads) {
            Surface src(sw, 240);
            Paint(src, spread);
            Surface back, ref(320, 240);
            Noise(back);
            memcpy(ref.Pixels, back.Pixels, 320 * 240 * 2);
            for (int odd = 0; odd < 2; odd++) {
                src.Draw(TVector(odd, odd), TVector(320, 240), TVector(odd * 3, 0), NULL);
                PlainDraw(src, TVector(odd, odd), TVector(320, 240), TVector(odd * 3, 0), ref);
                ASSERT_EQ(0, memcmp(back.Pixels, ref.Pixels, 320 * 240 * 2))
                    << "width " << src.Width << " spread " << spread << " odd " << odd;
            }
        }
}

// Glyphs and icons: 8 x 8 and 16 x 16 cells of a sheet, at every X, clipped
// at both edges of the screen.
TEST_P(SoftBlit, GlyphAndIconCells)
{
    Surface sheet(128, 80);
    Paint(sheet, HALF_KEY);
    Surface back, ref(320, 240);
    Noise(back);
    memcpy(ref.Pixels, back.Pixels, 320 * 240 * 2);
    for (int x = -17; x < 330; x += 3) {
        TVector cell(8 * (x & 15), 8 * ((x >> 4) & 7));
        sheet.Draw(cell, TVector(8, 8), TVector(x, x % 200), NULL);
        PlainDraw(sheet, cell, TVector(8, 8), TVector(x, x % 200), ref);
        TVector icon(16 * (x & 7), 64);
        sheet.Draw(icon, TVector(16, 16), TVector(x + 1, 100), NULL);
        PlainDraw(sheet, icon, TVector(16, 16), TVector(x + 1, 100), ref);
        ASSERT_EQ(0, memcmp(back.Pixels, ref.Pixels, 320 * 240 * 2)) << "x " << x;
    }
}

TEST_P(SoftBlit, BoxesAndFillsEqualThePlainDefinition)
{
    Surface t(360, 3), ref(360, 3);
    for (int w = 1; w <= 40; w++)
        for (int x = 0; x < 16; x++) {
            Noise(t);
            memcpy(ref.Pixels, t.Pixels, 360 * 3 * 2);
            int c = (int)rng();   // only the low 16 bits count
            t.DrawBox(TVector(x + w - 1, 1), TVector(x, 1), c);
            PlainBox(ref, TVector(x, 1), TVector(x + w - 1, 1), c);
            ASSERT_EQ(Copy(t), Copy(ref)) << "w " << w << " x " << x;
        }
    const int widths[] = { 320, 321, 5, 8, 16 };
    for (int w : widths) {
        Surface s(w, 7), r(w, 7);
        s.Fill(COLOUR_KEY);
        PlainBox(r, TVector(0, 0), TVector(r.Width, r.Height), COLOUR_KEY);
        ASSERT_EQ(Copy(s), Copy(r)) << "width " << w;
    }
    Surface back;
    back.Fill(0xABCD);
    for (int i = 0; i < 320 * 240; i++)
        ASSERT_EQ(back.Pixels[i], 0xABCD) << i;
}

// A seeded run of every blitter-drawn operation, clipped ones included,
// gives the same pixels as the definition, and so the same on every path.
TEST_P(SoftBlit, RandomOperationsMatchTheDefinition)
{
    Surface pic(133, 90), back, ref(320, 240);
    Paint(pic, HALF_KEY);
    Noise(back);
    memcpy(ref.Pixels, back.Pixels, 320 * 240 * 2);
    auto coord = [&](int range) { return (int)(rng() % (unsigned)(range + 60)) - 30; };
    for (int op = 0; op < 3000; op++) {
        TVector a(coord(320), coord(240)), b(coord(320), coord(240));
        TVector size((int)(rng() % 150) - 5, (int)(rng() % 100) - 5);
        switch (rng() % 4) {
        case 0: case 1:
            pic.Draw(a, size, b, NULL);
            PlainDraw(pic, a, size, b, ref);
            break;
        case 2: {
            int c = (int)rng();
            back.DrawBox(a, b, c);
            PlainBox(ref, a, b, c);
            break;
        }
        case 3: {
            Surface part(size.X > 0 ? size.X : 1, 3);
            Paint(part, EVERY_OTHER);
            part.Draw(TVector(0, 0), TVector(400, 400), b, NULL);
            PlainDraw(part, TVector(0, 0), TVector(400, 400), b, ref);
            break;
        }
        }
        ASSERT_EQ(0, memcmp(back.Pixels, ref.Pixels, 320 * 240 * 2)) << "operation " << op;
    }
}

static std::string PathName(const ::testing::TestParamInfo<int> &p)
{
    static const char *const names[] = { "Scalar", "Sse2", "Avx2" };
    return names[p.param];
}

INSTANTIATE_TEST_SUITE_P(Paths, SoftBlit,
                         ::testing::Values((int)SOFTBLIT_SCALAR, (int)SOFTBLIT_SSE2, (int)SOFTBLIT_AVX2),
                         PathName);

TEST(SoftBlitChoice, StartUpTakesTheBestPathAndRefusesUnknownOnes)
{
    SoftBlitUse(SOFTBLIT_SCALAR);
    SoftBackend.Init();
    EXPECT_EQ(SoftBlitPath(), SoftBlitBest());
#if defined(__x86_64__)
    EXPECT_GE(SoftBlitBest(), (int)SOFTBLIT_SSE2);
#endif
    EXPECT_EQ(SoftBlitUse(7), SoftBlitBest());
    EXPECT_EQ(SoftBlitUse(-1), SoftBlitBest());
    EXPECT_STREQ(SoftBlitName(SOFTBLIT_AVX2), "avx2");
}
