// The generated pictures and sounds in the game folder, read back the way
// the game reads them: pictures through SDL_image into Surfaces, sounds
// through SDL's WAV loader.
#include <gtest/gtest.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Font.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "kit/Files.h"
#include "kit/Picture.h"
#include "kit/Process.h"

#ifndef PP_GEN_PATH
#define PP_GEN_PATH PP_GAME_DIR "/../data/ppgen"
#endif

static const char *const ContentFiles[] = {
    "gfx/tinyfont.bmp", "gfx/splash.png",  "sfx/hit (1).wav", "sfx/hit (2).wav", "sfx/hit (3).wav",
    "sfx/hit (4).wav",  "sfx/hit (5).wav", "sfx/hit (6).wav", "sfx/succes.wav",
};

static std::string GamePath(const std::string &name)
{
    return std::string(PP_GAME_DIR) + "/" + name;
}

// Non-key pixels in a rectangle of the sheet.
static int Strokes(const Surface &s, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            n += s.GetPixel(TVector(x, y)) != COLOUR_KEY;
    return n;
}

static std::vector<int> Cell(const Surface &s, int x0, int y0, int size)
{
    std::vector<int> v;
    for (int y = y0; y < y0 + size; y++)
        for (int x = x0; x < x0 + size; x++)
            v.push_back(s.GetPixel(TVector(x, y)));
    return v;
}

class ContentFont : public ::testing::Test {
protected:
    Surface *sheet = nullptr;
    void SetUp() override
    {
        InitUpperMem();
        sheet = new Surface(GamePath("gfx/tinyfont.bmp").c_str());
        ASSERT_TRUE(sheet->Pixels != NULL);
    }
    void TearDown() override { delete sheet; }

    // Top-left corner of a glyph cell, as the text drawing finds it.
    static TVector GlyphAt(int c, int style) { return TVector((c % 16) * 8, (style * 4 + c / 16) * 8 - 16); }
};

TEST_F(ContentFont, SheetSize)
{
    EXPECT_EQ(sheet->GetWidth(), 128);
    EXPECT_EQ(sheet->GetHeight(), 80);
}

TEST_F(ContentFont, SpaceIsSeeThroughInBothStyles)
{
    for (int style = 0; style < 2; style++) {
        TVector p = GlyphAt(' ', style);
        EXPECT_EQ(Strokes(*sheet, p.X, p.Y, 8, 8), 0) << "style " << style;
    }
}

// Every character with a glyph of its own draws something, in both styles,
// and the highlight shows the same shape in other colours.
TEST_F(ContentFont, EveryGlyphDrawnAndHighlighted)
{
    for (int c = 0x21; c < 0x60; c++) {
        TVector p0 = GlyphAt(c, 0), p1 = GlyphAt(c, 1);
        EXPECT_GT(Strokes(*sheet, p0.X, p0.Y, 8, 8), 3) << "char " << (char)c;
        std::vector<int> plain = Cell(*sheet, p0.X, p0.Y, 8), bright = Cell(*sheet, p1.X, p1.Y, 8);
        int sameShape = 0, sameColour = 0;
        for (size_t i = 0; i < plain.size(); i++) {
            sameShape += (plain[i] == COLOUR_KEY) == (bright[i] == COLOUR_KEY);
            sameColour += plain[i] != COLOUR_KEY && plain[i] == bright[i];
        }
        EXPECT_EQ(sameShape, 64) << "char " << (char)c;
        EXPECT_EQ(sameColour, 0) << "char " << (char)c;
    }
}

TEST_F(ContentFont, GlyphsAreDistinct)
{
    std::set<std::vector<int>> seen;
    for (int c = 0x20; c < 0x60; c++) {
        TVector p = GlyphAt(c, 0);
        EXPECT_TRUE(seen.insert(Cell(*sheet, p.X, p.Y, 8)).second) << "char " << (char)c;
    }
}

// The three force icons, the start point and the selection marker: strokes
// on a see-through ground, the three forces told apart, and the marker
// hollow in the middle so the selected force shows through it.
TEST_F(ContentFont, Icons)
{
    const int used[] = { 0, 1, 2, 3, 4 };
    for (int i : used) {
        int strokes = Strokes(*sheet, 16 * i, 64, 16, 16);
        EXPECT_GT(strokes, 20) << "icon " << i;
        EXPECT_LT(strokes, 256) << "icon " << i;
    }
    EXPECT_NE(Cell(*sheet, 0, 64, 16), Cell(*sheet, 16, 64, 16));
    EXPECT_NE(Cell(*sheet, 0, 64, 16), Cell(*sheet, 32, 64, 16));
    EXPECT_NE(Cell(*sheet, 16, 64, 16), Cell(*sheet, 32, 64, 16));
    EXPECT_EQ(Strokes(*sheet, 64 + 3, 64 + 3, 10, 10), 0);
}

// Level names come in any case: a-z take the cells of A-Z, and the bytes
// around them keep cells of their own.
TEST(ContentText, LowerCaseIsDrawnAsUpperCase)
{
    InitUpperMem();
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof(here)) != NULL);
    ASSERT_EQ(chdir(PP_GAME_DIR), 0);
    InitFont();
    ASSERT_EQ(chdir(here), 0);
    Surface screen;
    auto drawn = [&](const char *text, int style) {
        screen.Fill(0);
        Font->DrawText(TVector(0, 0), text, style);
        screen.WaitForBlitFinish();
        std::vector<int> v;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 20 * 8; x++)
                v.push_back(screen.GetPixel(TVector(x, y)));
        return v;
    };
    for (int style = 0; style < 2; style++) {
        std::vector<int> upper = drawn("OVER THE PILLAR @Z[", style);
        EXPECT_EQ(drawn("Over the pillar @z[", style), upper) << style;
        EXPECT_NE(drawn("OVER THE PILLAR `Z{", style), upper) << style;
        EXPECT_GT(std::count_if(upper.begin(), upper.end(), [](int p) { return p != 0; }), 100);
    }
    DestroyFont();
}

TEST(ContentSplash, FullScreenPictureWithoutHoles)
{
    InitUpperMem();
    Surface splash(GamePath("gfx/splash.png").c_str());
    ASSERT_EQ(splash.GetWidth(), 320);
    ASSERT_EQ(splash.GetHeight(), 240);
    std::set<int> colours;
    int key = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            int p = splash.GetPixel(TVector(x, y));
            colours.insert(p);
            key += p == COLOUR_KEY;
        }
    EXPECT_GT(colours.size(), 500u);
    // Drawing skips the colour key, so any such pixel would be a hole.
    EXPECT_EQ(key, 0);
}

// The title the picture carries stands clear of the menu's rows: nothing of
// its gold fill (or the dark outline around it) from the QUIT row, y 204
// to 211, down to a few pixels below it.
TEST(ContentSplash, TheTitleKeepsClearOfTheMenuRows)
{
    Picture pic;
    ASSERT_TRUE(LoadPicture(ReadFile(GamePath("gfx/splash.png")), &pic));
    int gold = 0, outline = 0, below = 0;
    for (int y = 200; y < 240; y++)
        for (int x = 40; x < 280; x++) {
            const uint8_t *p = pic.At(x, y);
            int title = p[0] >= 200 && p[1] >= 80 && p[2] <= 130 && p[0] - p[2] > 100;
            if (y < 216) {
                gold += title;
                outline += p[0] == 20 && p[1] == 8 && p[2] == 24;
            } else {
                below += title;
            }
        }
    EXPECT_EQ(gold, 0);
    EXPECT_EQ(outline, 0);
    EXPECT_GT(below, 500);   // the title is still there
}

struct Wav {
    SDL_AudioSpec fmt;
    std::vector<int16_t> samples;
    bool ok = false;
};

static Wav LoadWav(const std::string &name)
{
    Wav w;
    Uint8 *buf = NULL;
    Uint32 len = 0;
    if (SDL_LoadWAV(GamePath(name).c_str(), &w.fmt, &buf, &len) == NULL)
        return w;
    w.samples.assign((int16_t *)buf, (int16_t *)buf + len / 2);
    SDL_FreeWAV(buf);
    w.ok = true;
    return w;
}

TEST(ContentSounds, FormatLengthAndLevel)
{
    for (int i = 2; i < 9; i++) {
        Wav w = LoadWav(ContentFiles[i]);
        ASSERT_TRUE(w.ok) << ContentFiles[i] << ": " << SDL_GetError();
        EXPECT_EQ(w.fmt.freq, 22050) << ContentFiles[i];
        EXPECT_EQ(w.fmt.channels, 1) << ContentFiles[i];
        EXPECT_EQ(w.fmt.format, AUDIO_S16LSB) << ContentFiles[i];
        double seconds = w.samples.size() / 22050.0;
        EXPECT_GE(seconds, 0.05) << ContentFiles[i];
        EXPECT_LE(seconds, 2.0) << ContentFiles[i];
        int peak = 0;
        for (int16_t s : w.samples)
            peak = std::max(peak, abs(s));
        // loud enough to hear, with headroom left for the mixer
        EXPECT_GT(peak, 8000) << ContentFiles[i];
        EXPECT_LT(peak, 30000) << ContentFiles[i];
    }
}

TEST(ContentSounds, HitsArePairwiseDifferent)
{
    std::vector<std::vector<int16_t>> hits;
    for (int i = 2; i < 8; i++)
        hits.push_back(LoadWav(ContentFiles[i]).samples);
    for (int a = 0; a < 6; a++)
        for (int b = a + 1; b < 6; b++)
            EXPECT_NE(hits[a], hits[b]) << "hit " << a + 1 << " and hit " << b + 1;
}

// A second run of the generator writes exactly the bytes the build wrote.
TEST(ContentGenerator, SameBytesEveryRun)
{
    if (!std::filesystem::exists(PP_GEN_PATH))
        GTEST_SKIP() << "no generator at " << PP_GEN_PATH;
    char dir[] = "/tmp/ppgen-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir) != NULL);
    EXPECT_EQ(RunCommand({ { PP_GEN_PATH, PP_SOURCE_DIR "/data", dir } }).ExitCode(), 0);
    for (const char *name : ContentFiles) {
        std::string fresh = ReadFile(std::string(dir) + "/" + name);
        EXPECT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == ReadFile(GamePath(name))) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(std::string(dir) + "/packs"));
    std::filesystem::remove_all(dir);
}
