#include "Font.h"

#include <string.h>

FontSurface *Font;

FontSurface::FontSurface(const char *sheet) : Surface(sheet) {}

// Every byte moves the pen; bytes without a glyph take whatever cell the
// formula lands on, or nothing where that falls off the sheet. Level names
// come in any case, and a-z would otherwise land on other symbols' cells.
void FontSurface::DrawText(TVector pos, const char *text, int style)
{
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        unsigned char c = FontGlyph(*p);
        TVector cell((c % 16) * 8, (style * 4 + c / 16) * 8 - 16);
        Draw(cell, TVector(8, 8), pos, NULL);
        pos.X += 8;
    }
}

void FontSurface::DrawCenterText(TVector pos, const char *text, int style)
{
    int n = (int)strlen(text);
    DrawText(TVector(pos.X - 4 * n, pos.Y), text, style);
}

void FontSurface::DrawIcon(TVector pos, int index)
{
    Draw(TVector(ICON_SIZE * index, 64), TVector(ICON_SIZE, ICON_SIZE),
         TVector(pos.X - ICON_SIZE / 2, pos.Y - ICON_SIZE / 2), NULL);
}

void InitFont(const char *sheet)
{
    Font = new FontSurface(sheet);
}

void DestroyFont()
{
    if (Font) {
        delete Font;
        Font = NULL;
    }
}
