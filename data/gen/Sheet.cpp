// The font sheet: two bands of 8x8 glyphs for 0x20..0x5F, drawn from the
// font source, and a row of 16x16 icons from the icon source. Everything
// that is not a stroke is the colour key, pure magenta.
#include "Gen.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Parses the font and icon sources into two globals, Glyphs and IconSheet, and draws them into one
// 128 x 80 BMP. Both loaders must succeed before MakeFontSheet runs, as it uses the globals
// without checking them; the splash and desktop icon code reads them too. LoadIcons allocates
// IconSheet, and main deletes it at the end.
Glyph Glyphs[64];
Picture *IconSheet;

// The splash and desktop icon code tests for these same three values as literals, so a change here
// must be made there too.
#define KEY_R 255
#define KEY_G 0
#define KEY_B 255

// Applied only between entries: inside a glyph an empty line is a blank row, and a ';' is an
// error.
static bool Skip(const std::string &line)
{
    return line.empty() || line[0] == ';';
}

bool LoadFont(const std::string &path)
{
    std::vector<std::string> lines;
    if (!ReadText(path, lines))
        return false;
    // Rows shorter than 7 columns rely on this, since their missing columns are never written.
    memset(Glyphs, 0, sizeof(Glyphs));

    for (size_t i = 0; i < lines.size(); i++) {
        if (Skip(lines[i]))
            continue;
        unsigned code;
        // Text after the number is ignored. "glyph 41 A" fills entry 0x41 - 0x20 = 33.
        if (sscanf(lines[i].c_str(), "glyph %x", &code) != 1 || code < 0x20 || code > 0x5F)
            return Fail(path + ": expected \"glyph HEX NAME\" at line " + std::to_string(i + 1));
        Glyph &g = Glyphs[code - 0x20];
        if (g.Present)
            return Fail(path + ": glyph drawn twice at line " + std::to_string(i + 1));
        g.Present = true;
        for (int row = 0; row < 7; row++) {
            // Rows are taken with the outer loop's own index, so its next step lands on the line
            // after the glyph.
            i++;
            if (i >= lines.size() || lines[i].size() > 7)
                return Fail(path + ": glyph rows are 7 lines of at most 7 columns, near line " +
                            std::to_string(i + 1));
            for (size_t col = 0; col < lines[i].size(); col++) {
                char c = lines[i][col];
                if (c != '#' && c != '.')
                    return Fail(path + ": only '#' and '.' in glyph rows, line " + std::to_string(i + 1));
                g.Bits[row][col] = c == '#';
            }
        }
    }
    for (int c = 0; c < 64; c++)
        if (!Glyphs[c].Present) {
            char hex[8];
            snprintf(hex, sizeof(hex), "%02X", c + 0x20);
            return Fail(path + ": no glyph for character 0x" + hex);
        }
    return true;
}

// A colour must be defined above the icons that use it, and defining a letter again affects only
// the icons after it. An icon that is not in the source stays fully key coloured.
bool LoadIcons(const std::string &path)
{
    std::vector<std::string> lines;
    if (!ReadText(path, lines))
        return false;
    int palette[128][3];
    bool known[128] = { false };

    delete IconSheet;
    IconSheet = new Picture(128, 16, KEY_R, KEY_G, KEY_B);

    for (size_t i = 0; i < lines.size(); i++) {
        if (Skip(lines[i]))
            continue;
        char name;
        int r, g, b, index;
        if (sscanf(lines[i].c_str(), "colour %c %d %d %d", &name, &r, &g, &b) == 4) {
            // The cast matters where char is signed: a byte above 127 would otherwise be negative
            // and pass as a table index.
            if ((unsigned char)name >= 128)
                return Fail(path + ": palette letters are ASCII, line " + std::to_string(i + 1));
            palette[(int)name][0] = r;
            palette[(int)name][1] = g;
            palette[(int)name][2] = b;
            known[(int)name] = true;
            continue;
        }
        if (sscanf(lines[i].c_str(), "icon %d", &index) != 1 || index < 0 || index >= 8)
            return Fail(path + ": expected \"colour\" or \"icon\" at line " + std::to_string(i + 1));
        for (int y = 0; y < 16; y++) {
            i++;
            if (i >= lines.size() || lines[i].size() != 16)
                return Fail(path + ": icons are 16 lines of 16 letters, near line " + std::to_string(i + 1));
            for (int x = 0; x < 16; x++) {
                unsigned char c = lines[i][x];
                // The range test must come first, as it keeps the lookup inside the 128 entries.
                if (c >= 128 || !known[c])
                    return Fail(path + ": letter not in the palette at line " + std::to_string(i + 1));
                IconSheet->Set(16 * index + x, y, palette[c][0], palette[c][1], palette[c][2]);
            }
        }
    }
    return true;
}

// Glyph colours per style: a vertical ramp from the top row to the bottom
// row of the stroke, and the shadow colour.
struct GlyphStyle {
    int Top[3], Bottom[3], Shadow[3];
};

static const GlyphStyle Styles[2] = {
    { { 255, 255, 255 }, { 168, 184, 220 }, { 16, 12, 44 } },   // plain: white on a dark shadow
    { { 255, 246, 120 }, { 255, 132, 16 }, { 80, 20, 0 } },     // highlight: gold
};

// The 7x7 glyph sits at the top left of an 8x8 cell, and its shadow is the same shape moved one
// pixel right and down, which fills the spare row and column. Other pixels are left alone, so the
// sheet's key colour shows through.
static void DrawGlyph(Picture &sheet, int x0, int y0, const Glyph &g, const GlyphStyle &s)
{
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            bool stroke = x < 7 && y < 7 && g.Bits[y][x];
            bool shadow = !stroke && x > 0 && y > 0 && g.Bits[y - 1][x - 1];
            if (stroke) {
                // Row 0 gets Top and row 6 gets Bottom. Plain red in row 3 is 255 + (168 - 255) *
                // 3 / 6 = 212, the division truncating towards zero.
                int c[3];
                for (int k = 0; k < 3; k++)
                    c[k] = s.Top[k] + (s.Bottom[k] - s.Top[k]) * y / 6;
                sheet.Set(x0 + x, y0 + y, c[0], c[1], c[2]);
            } else if (shadow) {
                sheet.Set(x0 + x, y0 + y, s.Shadow[0], s.Shadow[1], s.Shadow[2]);
            }
        }
}

bool MakeFontSheet(const std::string &path)
{
    Picture sheet(128, 80, KEY_R, KEY_G, KEY_B);
    // Sixteen glyphs to a row, four rows to a style. 'A' (0x41) is in column 1, so x is 8; y is 16
    // in the plain band and 48 in the highlight band.
    for (int style = 0; style < 2; style++)
        for (int c = 0x20; c < 0x60; c++)
            DrawGlyph(sheet, (c % 16) * 8, (style * 4 + c / 16 - 2) * 8, Glyphs[c - 0x20], Styles[style]);
    // The two bands take 8 rows of 8 pixels, so the icons start at y = 64. Key pixels are copied
    // along with the rest.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 128; x++) {
            const uint8_t *p = IconSheet->At(x, y);
            sheet.Set(x, 64 + y, p[0], p[1], p[2]);
        }
    return WriteBmp(path, sheet) || Fail("cannot write " + path);
}
