// The font and icon sheet: 8 x 8 glyphs for 0x20..0x5F in two styles, and
// 16 x 16 icons below them.
#ifndef FONT_H
#define FONT_H

#include "GP2xSurface.h"

// The icons of the sheet, by index.
enum { ICON_PUSH = 0, ICON_PULL = 1, ICON_IDLE = 2, ICON_SELECTED = 4 };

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
