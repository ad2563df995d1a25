// pp-shot: pictures for the documentation, drawn headless with the game's
// own code.
//
//   pp-shot FRAMES OUT.bmp        the pack menu as a player first sees it,
//                                 with the packs beside the tools
//   pp-shot --levels PACK OUT.png a contact sheet of the pack's levels: each
//                                 backdrop shrunk, with its number and name
//
// The demo's dots are seeded with 1, so the picture is the same every time.
#include "Font.h"
#include "ToolBase.h"
#include "script/ScriptClock.h"

#include "kit/Files.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <unzip.h>

#include <string>
#include <vector>

// The font sheet's glyphs, drawn onto a picture where the sheet is not
// the colour key.
static void Label(Picture &pic, const Picture &font, int x, int y, const std::string &text)
{
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        int gx = (c % 16) * 8, gy = (c / 16) * 8 - 16;
        for (int v = 0; v < 8; v++)
            for (int u = 0; u < 8; u++) {
                if (gx + u >= font.W || gy + v < 0 || gy + v >= font.H)
                    continue;
                const uint8_t *p = font.At(gx + u, gy + v);
                if (!(p[0] == 0xFF && p[1] == 0x00 && p[2] == 0xFF))
                    pic.Set(x + (int)i * 8 + u, y + v, p[0], p[1], p[2]);
            }
    }
}

// Level N's backdrop as drawn, from the pack.
static int Backdrop(const char *pack, int n, Picture *pic)
{
    unzFile zip = unzOpen(pack);
    if (!zip)
        return 0;
    char name[32];
    snprintf(name, sizeof(name), "level%db.bmp", n);
    std::string bytes;
    if (unzLocateFile(zip, name, 2) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buf[65536];
        int got;
        while ((got = unzReadCurrentFile(zip, buf, sizeof(buf))) > 0)
            bytes.append(buf, got);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return !bytes.empty() && LoadPicture(bytes, pic);
}

// Thumbnails fit THUMB_W x THUMB_H, shrunk by averaging; SHEET_COLUMNS to
// a row, each with a line of text below.
#define THUMB_W 168
#define THUMB_H 126
#define SHEET_COLUMNS 4

static int ContactSheet(const char *pack, const std::string &out)
{
    std::string game = FindGameDir();
    Picture font;
    if (game.empty() || !LoadPicture(ReadFile(game + "/gfx/tinyfont.bmp"), &font)) {
        fprintf(stderr, "pp-shot: no game folder with the font found\n");
        return 1;
    }
    if (!HeadlessStart())
        return 1;
    std::vector<Picture> backs;
    std::vector<std::string> names;
    for (int n = 1;; n++) {
        Picture back;
        if (!Backdrop(pack, n, &back))
            break;
        Surface *b = NULL, *f = NULL;
        QuietLog = 1;
        LevelName[0] = 0;
        if (LoadPackLevel(pack, n, &b, &f)) {
            delete b;
            delete f;
        }
        CleanupMap();
        QuietLog = 0;
        backs.push_back(back);
        names.push_back(std::to_string(n) + " " + LevelName);
    }
    if (backs.empty()) {
        fprintf(stderr, "pp-shot: %s holds no level\n", pack);
        return 1;
    }
    const int cellW = THUMB_W + 8, cellH = THUMB_H + 20;
    int rows = ((int)backs.size() + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
    Picture sheet(cellW * SHEET_COLUMNS + 8, cellH * rows + 8, 16, 16, 24);
    for (size_t k = 0; k < backs.size(); k++) {
        const Picture &b = backs[k];
        // The same shrink both ways, so that a wide level stays wide.
        int scale = 1;
        while (b.W > THUMB_W * scale || b.H > THUMB_H * scale)
            scale++;
        int tw = b.W / scale, th = b.H / scale;
        int x0 = 8 + (int)(k % SHEET_COLUMNS) * cellW + (THUMB_W - tw) / 2;
        int y0 = 8 + (int)(k / SHEET_COLUMNS) * cellH + (THUMB_H - th) / 2;
        for (int y = 0; y < th; y++)
            for (int x = 0; x < tw; x++) {
                int sum[3] = { 0, 0, 0 };
                for (int v = 0; v < scale; v++)
                    for (int u = 0; u < scale; u++) {
                        const uint8_t *p = b.At(x * scale + u, y * scale + v);
                        for (int c = 0; c < 3; c++)
                            sum[c] += p[c];
                    }
                int n = scale * scale;
                sheet.Set(x0 + x, y0 + y, sum[0] / n, sum[1] / n, sum[2] / n);
            }
        Label(sheet, font, 8 + (int)(k % SHEET_COLUMNS) * cellW, 8 + (int)(k / SHEET_COLUMNS) * cellH + THUMB_H + 6,
              names[k]);
    }
    if (!WritePng(out, sheet)) {
        fprintf(stderr, "pp-shot: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--levels") == 0)
        return ContactSheet(argv[2], argv[3]);
    int32_t frames;
    if (argc != 3 || !ParseInt(argv[1], &frames) || frames < 1) {
        fprintf(stderr, "usage: pp-shot FRAMES OUT.bmp\n       pp-shot --levels PACK OUT.png\n");
        return 2;
    }
    std::string out = argv[2];
    if (out[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)))
            out = std::string(cwd) + "/" + out;
    }
    std::string game = FindGameDir();
    if (game.empty() || chdir(game.c_str()) != 0) {
        fprintf(stderr, "pp-shot: no game folder found\n");
        return 1;
    }
    if (!HeadlessStart())
        return 1;
    InitFont();
    Splash = new Surface("gfx/splash.png");
    DarkenSurface(Splash);

    srandom(1);
    ScriptReset();
    ScriptQuit(frames);
    QuietLog = 1;
    MenuLoop();
    QuietLog = 0;

    int ok = WriteBmp(out, PictureFrom565(BackBuffer(), SCREEN_W, SCREEN_H, SCREEN_W));
    delete Splash;
    DestroyFont();
    if (!ok) {
        fprintf(stderr, "pp-shot: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
