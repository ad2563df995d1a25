// The font and icon sheet: 8 x 8 glyphs for 0x20..0x5F in two styles, and
// 16 x 16 icons below them. Lower case is drawn as upper case.
#ifndef FONT_H
#define FONT_H

#include "GP2xSurface.h"

// The icons of the sheet, by index, and their side in pixels.
enum { ICON_PUSH = 0, ICON_PULL = 1, ICON_IDLE = 2, ICON_START = 3, ICON_SELECTED = 4 };
#define ICON_SIZE 16

// The character whose glyph draws c: a-z become A-Z, whose cells the sheet
// has; every other byte is itself.
static inline unsigned char FontGlyph(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? (unsigned char)(c - 'a' + 'A') : c;
}

// Whether c has a glyph of the sheet: space, punctuation, digits, letters.
static inline int FontShows(unsigned char c)
{
    c = FontGlyph(c);
    return c >= 0x20 && c <= 0x5F;
}

// The sheet, relative to the game's data folder.
#define FONT_SHEET "gfx/tinyfont.bmp"

class FontSurface : public Surface {
public:
    FontSurface(const char *sheet = FONT_SHEET);

    void DrawText(TVector pos, const char *text, int style);
    void DrawCenterText(TVector pos, const char *text, int style);
    void DrawIcon(TVector pos, int index);
};

extern FontSurface *Font;

void InitFont(const char *sheet = FONT_SHEET);
void DestroyFont();

#endif
