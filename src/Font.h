// The font and icon sheet: 8 x 8 glyphs for 0x20..0x5F in two styles, and
// 16 x 16 icons below them.
#ifndef FONT_H
#define FONT_H

#include "GP2xSurface.h"

class FontSurface : public Surface {
public:
    FontSurface();

    void DrawText(TVector pos, const char *text, int style);
    void DrawCenterText(TVector pos, const char *text, int style);
    void DrawIcon(TVector pos, int index);
};

extern FontSurface *Font;

void InitFont();
void DestroyFont();

#endif
