// The screen the game should show where it writes text, worked out from the
// font sheet's layout alone and compared with what it does show.
//
// The sheet's layout: 8 x 8 glyph cells for the characters 0x20..0x5F, in
// four rows of sixteen; style 0's band at the top (y 0..31), style 1's
// below it (y 32..63); see-through where a cell holds the colour key.
#ifndef TEXTFIXTURE_H
#define TEXTFIXTURE_H

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "Font.h"

// A frame of SCREEN_W x SCREEN_H pixels.
struct ExpectedFrame {
    std::vector<uint16_t> Pixels;

    // Every pixel as under gives it.
    explicit ExpectedFrame(const std::function<int(int x, int y)> &under) : Pixels(SCREEN_W * SCREEN_H)
    {
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++)
                Pixels[y * SCREEN_W + x] = (uint16_t)under(x, y);
    }

    // text (0x20..0x5F only) in style, its glyphs 8 pixels apart, the row
    // centred on x = cx and its top at y; the cells taken from Font's sheet.
    void CentredText(int cx, int y, const char *text, int style)
    {
        int left = cx - 4 * (int)strlen(text);
        for (int i = 0; text[i]; i++) {
            int c = (unsigned char)text[i] - 0x20;
            int cellX = (c % 16) * 8, cellY = style * 32 + (c / 16) * 8;
            for (int v = 0; v < 8; v++)
                for (int u = 0; u < 8; u++) {
                    int px = left + 8 * i + u, py = y + v;
                    int ink = Font->GetPixel(TVector(cellX + u, cellY + v));
                    if (ink != COLOUR_KEY && px >= 0 && px < SCREEN_W && py >= 0 && py < SCREEN_H)
                        Pixels[py * SCREEN_W + px] = (uint16_t)ink;
                }
        }
    }
};

// "" when rows y0..y1 of frame are those of want; else how many pixels
// differ, and the first of them.
inline std::string FrameDifferences(const uint16_t *frame, const ExpectedFrame &want, int y0 = 0,
                                    int y1 = SCREEN_H - 1)
{
    int n = 0;
    char first[96] = "";
    for (int y = y0; y <= y1; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            int got = frame[y * SCREEN_W + x], w = want.Pixels[y * SCREEN_W + x];
            if (got != w && n++ == 0)
                snprintf(first, sizeof(first), ", the first at (%d, %d): 0x%04X for 0x%04X", x, y, got, w);
        }
    return n ? std::to_string(n) + " pixels differ" + first : "";
}

#endif
