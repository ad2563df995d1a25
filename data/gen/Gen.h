// The content generator: builds the game's pictures and sounds from the
// glyph and icon sources in data/ and from its own synthesis code.
#ifndef GEN_H
#define GEN_H

#include <stdint.h>
#include <string>
#include <vector>

#include "kit/Files.h"
#include "kit/Picture.h"

// Small deterministic generator (xorshift32), so every build gives the
// same bytes whatever the C library's rand does.
struct Rng {
    uint32_t S;
    explicit Rng(uint32_t seed) : S(seed ? seed : 1) {}
    uint32_t Next()
    {
        S ^= S << 13;
        S ^= S >> 17;
        S ^= S << 5;
        return S;
    }
    double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }   // 0 .. <1
    double Signed() { return Unit() * 2.0 - 1.0; }                 // -1 .. <1
};

// A glyph of the font source: 7 rows of 7 columns, 1 where there is a stroke.
struct Glyph {
    bool Present;
    uint8_t Bits[7][7];
};

extern Glyph Glyphs[64];          // characters 0x20..0x5F
extern Picture *IconSheet;        // the icon row, 128 x 16, key where empty

// Says what went wrong; false.
bool Fail(const std::string &what);
bool ReadText(const std::string &path, std::vector<std::string> &lines);

bool LoadFont(const std::string &path);
bool LoadIcons(const std::string &path);
bool MakeFontSheet(const std::string &path);
bool MakeSplash(const std::string &path);
bool MakeSounds(const std::string &sfxDir);
bool MakeAppIcon(const std::string &path);

#endif
