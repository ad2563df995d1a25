/*
 * Checks Surface from allocation to the screen: pictures are loaded or refused, drawn, filled and
 * tiled, and then flipped to SDL's screen. The fixture resets the upper memory block table and
 * paints the back buffer one known colour, so a test sees what a call touched by counting the
 * pixels that lost it. Draws given no target land in that back buffer, which the fixture's own
 * surface reads back. The reads wait for the blitter where a draw may still be running. Loading
 * tests compare with SDL's conversion or a separate PNG decoder, and capture the output that
 * failed loads and emptied surfaces print.
 */
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "GP2xBase.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Platform.h"
#include "ZipRWops.h"
#include "host/Host.h"
#include "kit/Files.h"
#include "kit/Picture.h"
#include "kit/Process.h"
#include "kit/Zip.h"

// Each test starts with a fresh block table and a back buffer of 0x1111.
class Surfaces : public ::testing::Test {
protected:
    // The back buffer itself, at a fixed address. It is built before SetUp resets the block table
    // and stays in use afterwards, so tests can read here what was drawn with a NULL target.
    Surface screen;
    void SetUp() override
    {
        // Some tests call SetUp again halfway through to repaint the background, because their
        // counts cover the whole screen and would otherwise include the previous draw.
        InitUpperMem();
        for (int i = 0; i < 320 * 240; i++)
            screen.Pixels[i] = 0x1111;
    }
    // Clears the block table so that nothing a test allocated is carried into the next one.
    void TearDown() override { InitUpperMem(); }

    // Pixel (x, y) of a pattern surface holds x + 100 * y + 1.
    static Surface *Pattern(int w, int h)
    {
        // The caller deletes the result. Values start at 1, so they differ from a blank surface's
        // 0, and the largest one used here, 39 + 1900 + 1 = 1940 in a 40 x 20 pattern, stays below
        // the background's 0x1111 (4369). A copied pixel is therefore never mistaken for an
        // untouched one.
        Surface *s = new Surface(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                s->SetPixel(TVector(x, y), x + 100 * y + 1);
        return s;
    }
    // The set pixels of a surface, as "x,y" texts.
    // Pixel reads wait for the blitter first, as the game's do.
    static std::vector<std::string> Set(Surface &s, int background)
    {
        s.WaitForBlitFinish();
        std::vector<std::string> out;
        // Scans row by row, so an expected list must be sorted by y and then x, whatever order the
        // pixels were drawn in.
        for (int y = 0; y < s.Height; y++)
            for (int x = 0; x < s.Width; x++)
                if (s.GetPixel(TVector(x, y)) != background)
                    out.push_back(std::to_string(x) + "," + std::to_string(y));
        return out;
    }
    // Compares whole 16-bit pixels, so a colour above 0xFFFF has to be given here already cut to
    // its low 16 bits. Padding columns are counted too, since Width is the rounded width.
    static int Count(Surface &s, int colour)
    {
        s.WaitForBlitFinish();
        int n = 0;
        for (int i = 0; i < s.Width * s.Height; i++)
            n += s.Pixels[i] == colour;
        return n;
    }
};

TEST_F(Surfaces, BlankAndScreenSurfaces)
{
    // Widths are rounded up to a multiple of 4: 5 becomes 8, so two rows hold 16 pixels, all of
    // them zero.
    Surface s(5, 2);
    EXPECT_EQ(s.GetWidth(), 8);
    EXPECT_EQ(s.GetHeight(), 2);
    // The first block of a fresh table lies at the very start of upper memory. The back buffer's
    // offset follows from the same base: 0x3381000 - 0x2000000 = 0x1381000.
    EXPECT_EQ(s.PhysAddr, 0x2000000u);
    EXPECT_EQ(Count(s, 0), 16);
    EXPECT_EQ(screen.PhysAddr, 0x3381000u);
    EXPECT_EQ((uint8_t *)screen.Pixels, UpperMem + 0x1381000);
}

// Start-up draws on the build's own backend, whatever was in use before:
// the registers in a register build, the software backend in any other.
TEST_F(Surfaces, StartUpPutsTheBuildsBackendInUse)
{
    // Backend is then set to something other than the expected one, so the last check passes only
    // if InitGP2xSurface assigns it.
    DestroyGP2xSurface();
#ifdef PP_REGS_MODEL
    EXPECT_EQ(GameBackend, &RegsBackend);
    Backend = &SoftBackend;
#else
    EXPECT_EQ(GameBackend, &SoftBackend);
    Backend = NULL;
#endif
    InitGP2xSurface();
    EXPECT_EQ(Backend, GameBackend);
}

TEST_F(Surfaces, WithoutUpperMemoryASurfaceIsEmpty)
{
    testing::internal::CaptureStderr();  // freeing an empty surface is reported
    {
        testing::internal::CaptureStdout();
        // Asks for 4096 x 4096 x 2 bytes, which is 32 MiB. The inner block destroys the surface
        // while stderr is still being captured.
        Surface big(4096, 4096);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "UpperMalloc: Out of memory... not good!\n");
        EXPECT_EQ(big.GetWidth(), 0);
        EXPECT_EQ(big.GetHeight(), 0);
        EXPECT_EQ(big.Pixels, nullptr);
        big.Draw(TVector(0, 0), TVector(320, 240), TVector(0, 0), NULL);
        EXPECT_EQ(Count(screen, 0x1111), 320 * 240);
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(Surfaces, LoadingRoundsTheWidthUpWithBlackColumns)
{
    // 321 is one more than a multiple of 4, so loading has to add three columns, 321 to 323, to
    // reach 324.
    SDL_Surface *pic = SDL_CreateRGBSurface(SDL_SWSURFACE, 321, 3, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FillRect(pic, NULL, SDL_MapRGB(pic->format, 255, 0, 255));
    SDL_Rect r = { 10, 1, 1, 1 };
    SDL_FillRect(pic, &r, SDL_MapRGB(pic->format, 255, 255, 255));
    std::string path = testing::TempDir() + "wide.bmp";
    ASSERT_EQ(SDL_SaveBMP(pic, path.c_str()), 0);
    SDL_FreeSurface(pic);

    Surface s(path.c_str());
    EXPECT_EQ(s.GetWidth(), 324);
    EXPECT_EQ(s.GetHeight(), 3);
    EXPECT_EQ(s.GetPixel(TVector(0, 0)), COLOUR_KEY);   // magenta is the key
    EXPECT_EQ(s.GetPixel(TVector(320, 2)), COLOUR_KEY);
    EXPECT_EQ(s.GetPixel(TVector(10, 1)), 0xFFFF);
    // The added columns hold 0 and not the key, so a draw that includes them paints black instead
    // of leaving the target visible.
    for (int x = 321; x < 324; x++)
        for (int y = 0; y < 3; y++)
            EXPECT_EQ(s.GetPixel(TVector(x, y)), 0) << x << "," << y;
}

// 24-bit pictures, BMP (blue first) and PNG (red first), are converted by
// our own loop: to the pixels SDL's conversion to the display format gives,
// every channel value met in each of the three places.
TEST_F(Surfaces, TwentyFourBitPicturesConvertAsSdlDoes)
{
    // Row 0 has equal channels and runs through all 256 values. Row 1 scrambles them, so swapped
    // channels show up: x = 1 gives 0x010101 * 7919, cut to 24 bits, which is 0x0E0DEF.
    Picture pic(256, 3, [](int x, int y) {
        uint32_t v = (uint32_t)x * 0x010101u;
        return y == 0 ? v : y == 1 ? (v * 7919u) & 0xFFFFFF : 0xFF00FFu;   // magenta: the key
    });
    // RGB565 keeps five bits of red: 247 >> 3 is 30 while 255 >> 3 is 31, so this pixel must come
    // out different from the key.
    pic.Set(5, 2, 247, 0, 255);   // one step of red below it
    for (const std::string &bytes : { BmpBytes(pic), PngBytes(pic) }) {
        SDL_Surface *decoded = IMG_Load_RW(SDL_RWFromMem((void *)bytes.data(), (int)bytes.size()), 1);
        ASSERT_TRUE(decoded != NULL);
        // Makes sure the picture really decodes to 24 bits; at another depth the comparison would
        // not be about the loop under test.
        ASSERT_EQ(decoded->format->BytesPerPixel, 3);
        SDL_Surface *sdl = SDL_DisplayFormat(decoded);
        SDL_FreeSurface(decoded);
        Surface ours(SDL_RWFromMem((void *)bytes.data(), (int)bytes.size()));
        ASSERT_EQ(ours.GetWidth(), 256);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 256; x++)
                ASSERT_EQ(ours.GetPixel(TVector(x, y)), ((uint16_t *)((uint8_t *)sdl->pixels + y * sdl->pitch))[x])
                    << x << "," << y;
        EXPECT_EQ(ours.GetPixel(TVector(0, 2)), COLOUR_KEY);
        EXPECT_NE(ours.GetPixel(TVector(5, 2)), COLOUR_KEY);
        SDL_FreeSurface(sdl);
    }
}

TEST_F(Surfaces, AFailedLoadIsAnEmptySurface)
{
    testing::internal::CaptureStderr();
    {
    testing::internal::CaptureStdout();
    Surface s("no/such/picture.png");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load: no/such/picture.png\n");
    EXPECT_EQ(s.GetWidth(), 0);
    EXPECT_EQ(s.GetHeight(), 0);
    // Each call here would be valid on a surface with pixels. On an empty one they must all return
    // without touching memory or the back buffer.
    s.Draw(TVector(0, 0), TVector(320, 240), TVector(0, 0), NULL);
    s.Fill(0x1234);
    s.DrawBox(TVector(0, 0), TVector(5, 5), 0x1234);
    s.DrawLine(TVector(0, 0), TVector(0, 0), 0x1234);
    s.DrawTiled(TVector(0, 0), TVector(16, 16), TVector(0, 0), NULL);
    EXPECT_EQ(Count(screen, 0x1111), 320 * 240);

    testing::internal::CaptureStdout();
    // 13 is the length of the text without its closing zero. A stream has no file name, so the
    // message differs from the one above.
    Surface t(SDL_RWFromMem((void *)"not a picture", 13));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load from RWops\n");
    EXPECT_EQ(t.GetWidth(), 0);
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(Surfaces, DrawClipsInTheStatedOrder)
{
    Surface *src = Pattern(40, 20);
    // The negative source X is settled first: width 20 - 5 = 15, target X 100 + 5 = 105, source X
    // 0. Columns 105 to 119 then receive the values 1 to 15, and the five before them stay
    // background.
    src->Draw(TVector(-5, 0), TVector(20, 10), TVector(100, 50), NULL);
    screen.WaitForBlitFinish();
    for (int x = 100; x < 125; x++) {
        int want = x >= 105 && x < 120 ? (x - 105) + 1 : 0x1111;
        EXPECT_EQ(screen.GetPixel(TVector(x, 50)), want) << x;
    }
    EXPECT_EQ(screen.GetPixel(TVector(110, 59)), 5 + 900 + 1);
    EXPECT_EQ(screen.GetPixel(TVector(110, 60)), 0x1111);

    // At 310 only 10 columns fit before the right edge, at 320 none do, and at -15 the first 15 of
    // 20 are cut, leaving 5.
    const struct { int dstx, columns; } edge[] = { { 310, 10 }, { 320, 0 }, { -15, 5 } };
    for (auto &c : edge) {
        SetUp();
        src->Draw(TVector(0, 0), TVector(20, 1), TVector(c.dstx, 0), NULL);
        EXPECT_EQ(320 * 240 - Count(screen, 0x1111), c.columns) << c.dstx;
    }
    delete src;
}

TEST_F(Surfaces, DrawSkipsTheColourKeyOnly)
{
    Surface src(4, 1), dst(4, 1);
    // One key pixel beside its nearest neighbour in value and the two extremes, 0 and 0xFFFF, so a
    // test that is too loose would drop one of them.
    src.SetPixel(TVector(0, 0), COLOUR_KEY);
    src.SetPixel(TVector(1, 0), COLOUR_KEY ^ 1);
    src.SetPixel(TVector(2, 0), 0);
    src.SetPixel(TVector(3, 0), 0xFFFF);
    dst.Fill(0x4444);
    src.Draw(TVector(0, 0), TVector(4, 1), TVector(0, 0), &dst);
    dst.WaitForBlitFinish();
    EXPECT_EQ(dst.GetPixel(TVector(0, 0)), 0x4444);
    EXPECT_EQ(dst.GetPixel(TVector(1, 0)), COLOUR_KEY ^ 1);
    EXPECT_EQ(dst.GetPixel(TVector(2, 0)), 0);
    EXPECT_EQ(dst.GetPixel(TVector(3, 0)), 0xFFFF);
    EXPECT_EQ(Count(screen, 0x1111), 320 * 240);  // a target given: no back buffer
}

TEST_F(Surfaces, BoxesAndFills)
{
    Surface s(16, 16);
    // The corners are given in reverse and both are included: x 2 to 5 and y 3 to 5 make 4 x 3 =
    // 12 pixels.
    s.DrawBox(TVector(5, 5), TVector(2, 3), 7);
    EXPECT_EQ(Count(s, 7), 12);
    EXPECT_EQ(s.GetPixel(TVector(2, 3)), 7);
    EXPECT_EQ(s.GetPixel(TVector(5, 5)), 7);
    EXPECT_EQ(s.GetPixel(TVector(6, 5)), 0);

    // Wholly left of the screen, so nothing may be drawn. The next box crosses both sides and must
    // keep exactly the 320 visible pixels of its row.
    screen.DrawBox(TVector(-10, -10), TVector(-1, 400), 7);
    EXPECT_EQ(Count(screen, 7), 0);
    screen.DrawBox(TVector(-10, 10), TVector(400, 10), 7);
    EXPECT_EQ(Count(screen, 7), 320);
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(screen.GetPixel(TVector(x, 10)), 7);

    // Only the low 16 bits of a colour count, so 0x12345 is stored as 0x2345.
    screen.Fill(0x12345);
    EXPECT_EQ(Count(screen, 0x2345), 320 * 240);
}

TEST_F(Surfaces, Lines)
{
    Surface s(8, 4);
    // At x = 2 the line is exactly halfway, y = 0.5, and takes row 1. Drawing from the other end
    // must break that tie the same way, so both directions share one list.
    const std::vector<std::string> line = { "0,0", "1,0", "2,1", "3,1", "4,1" };
    s.DrawLine(TVector(0, 0), TVector(4, 1), 9);
    EXPECT_EQ(Set(s, 0), line);
    Surface t(8, 4);
    t.DrawLine(TVector(4, 1), TVector(0, 0), 9);
    EXPECT_EQ(Set(t, 0), line);

    Surface u(8, 8);
    u.DrawLine(TVector(1, 0), TVector(2, 5), 9);   // steep
    EXPECT_EQ(Set(u, 0), (std::vector<std::string>{ "1,0", "1,1", "1,2", "2,3", "2,4", "2,5" }));

    // A line with an end outside the surface is dropped whole and not clipped: x = 320 is one past
    // the last column. The last count below stays at 1 from the single-point line for the same
    // reason.
    screen.DrawLine(TVector(0, 0), TVector(320, 0), 9);
    EXPECT_EQ(Count(screen, 9), 0);
    screen.DrawLine(TVector(3, 3), TVector(3, 3), 9);
    EXPECT_EQ(Count(screen, 9), 1);
    screen.DrawLine(TVector(-1, 5), TVector(10, 5), 9);
    EXPECT_EQ(Count(screen, 9), 1);
}

TEST_F(Surfaces, FatLines)
{
    screen.DrawFatLine(TVector(10, 10), TVector(20, 10), 0, 0, 5);
    EXPECT_EQ(Count(screen, 5), 11);
    for (int x = 10; x <= 20; x++)
        EXPECT_EQ(screen.GetPixel(TVector(x, 10)), 5);

    SetUp();
    // A half-size of 1 puts a 3 x 3 square on every point, so x 10 to 20 spreads to columns 9 to
    // 21: 13 columns by 3 rows.
    screen.DrawFatLine(TVector(10, 10), TVector(20, 10), 1, 1, 5);
    EXPECT_EQ(Count(screen, 5), 13 * 3);
    EXPECT_EQ(screen.GetPixel(TVector(9, 9)), 5);
    EXPECT_EQ(screen.GetPixel(TVector(21, 11)), 5);

    // The half-size is 0 for x 0..4, 1 for x 5..9 and 2 at x 10.
    Surface s(32, 16);
    s.DrawFatLine(TVector(0, 8), TVector(10, 8), 0, 2, 5);
    s.WaitForBlitFinish();
    // Squares reach back past the point where the size changes. The one at x = 5 covers columns 4
    // to 6 from row 7, and the one at x = 10 covers columns 8 to 12 from row 6, so (4, 7) is set
    // and (7, 6) is not.
    EXPECT_EQ(s.GetPixel(TVector(3, 7)), 0);
    EXPECT_EQ(s.GetPixel(TVector(4, 7)), 5);
    EXPECT_EQ(s.GetPixel(TVector(7, 6)), 0);
    EXPECT_EQ(s.GetPixel(TVector(8, 6)), 5);
    EXPECT_EQ(s.GetPixel(TVector(12, 10)), 5);
    EXPECT_EQ(s.GetPixel(TVector(13, 10)), 0);
    // Drawn from the other end, the widths swap with the points.
    Surface t(32, 16);
    t.DrawFatLine(TVector(10, 8), TVector(0, 8), 2, 0, 5);
    t.WaitForBlitFinish();
    EXPECT_EQ(memcmp(s.Pixels, t.Pixels, 32 * 16 * 2), 0);
}

TEST_F(Surfaces, Tiles)
{
    Surface *tile = Pattern(16, 16);
    // Starting 8 pixels into the tile, the 40 columns are a half tile (8 to 15) followed by two
    // whole ones. Row 3 adds 300 to each pattern value.
    tile->DrawTiled(TVector(8, 0), TVector(40, 16), TVector(0, 0), NULL);
    screen.WaitForBlitFinish();
    for (int x = 0; x < 40; x++) {
        int sx = x < 8 ? x + 8 : (x - 8) % 16;
        EXPECT_EQ(screen.GetPixel(TVector(x, 3)), sx + 300 + 1) << x;
    }
    EXPECT_EQ(screen.GetPixel(TVector(40, 3)), 0x1111);
    EXPECT_EQ(screen.GetPixel(TVector(0, 16)), 0x1111);

    SetUp();
    // The same in Y: screen rows 0 to 3 show tile rows 12 to 15, and rows 4 to 19 show a whole
    // tile. Hence 1201 at row 0, 1 at row 4 and 1501 at row 19.
    tile->DrawTiled(TVector(0, 12), TVector(16, 20), TVector(0, 0), NULL);
    screen.WaitForBlitFinish();
    EXPECT_EQ(screen.GetPixel(TVector(0, 0)), 1200 + 1);
    EXPECT_EQ(screen.GetPixel(TVector(0, 4)), 1);
    EXPECT_EQ(screen.GetPixel(TVector(0, 19)), 1500 + 1);
    EXPECT_EQ(screen.GetPixel(TVector(0, 20)), 0x1111);
    delete tile;
}

// The pixels of the SDL screen's w x h rectangle at (x, y).
static std::vector<uint16_t> ScreenPixels(int x, int y, int w, int h)
{
    std::vector<uint16_t> out;
    for (int j = 0; j < h; j++) {
        // The pitch is in bytes, so the row is found through a byte pointer and x is added only
        // after the cast to 16-bit pixels. The rectangle must lie inside the screen, as nothing is
        // clipped here.
        const uint16_t *row = (const uint16_t *)((const uint8_t *)Screen->pixels + (y + j) * Screen->pitch) + x;
        out.insert(out.end(), row, row + w);
    }
    return out;
}

TEST_F(Surfaces, FlipShowsTheBackBufferFromAnySurface)
{
    PlatformVideoReady(Screen);
    // A key-coloured pixel in the last corner shows that Flip copies every pixel, where Draw would
    // skip this one.
    screen.SetPixel(TVector(319, 239), COLOUR_KEY);
    testing::internal::CaptureStderr();
    {
        testing::internal::CaptureStdout();
        Surface empty("no/such.png");
        testing::internal::GetCapturedStdout();
        empty.Flip();
        empty.WaitForBlitFinish();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ScreenPixels(0, 0, 320, 240), std::vector<uint16_t>(screen.Pixels, screen.Pixels + 320 * 240));
    HostPresentClose();
}

// Fullscreen is an SDL screen of the display's size over a whole-number
// scale, the picture in its middle on black, pointer positions moved with
// it; and back to the 320 x 240 screen. The video modes are changed in a
// fork of the tests: sdl12-compat makes a new mutex at every change and
// drops the one before, 40 bytes that the leak check would blame on us.
TEST_F(Surfaces, FullscreenCentresThePictureAtAWholeScale)
{
    Process child;
    // Checks made in the child cannot fail the parent's test directly, so the child gathers its
    // complaints as text and sends them through fd. The parent expects that text to be empty.
    ASSERT_TRUE(child.Fork([this](int fd) {
        std::string wrong;
        auto check = [&](bool ok, const char *what) {
            if (!ok)
                wrong += std::string(what) + "\n";
        };
        auto shows = [&](int x0, int y0) {
            screen.Flip();
            screen.WaitForBlitFinish();
            return ScreenPixels(x0, y0, 320, 240) == std::vector<uint16_t>(screen.Pixels, screen.Pixels + 320 * 240);
        };
        auto pointer = [](int x, int y, int wantX, int wantY) {
            HostPointToScreen(&x, &y);
            return x == wantX && y == wantY;
        };
        PlatformBeforeVideo();
        PlatformVideoReady(Screen);
        const SDL_VideoInfo *vi = SDL_GetVideoInfo();
        int dw = vi->current_w, dh = vi->current_h, scale = HostScaleFor(dw, dh);
        PlatformToggleFullscreen();
        // ScreenPixels reads through Screen, so the pointer is fetched again after every mode
        // change.
        Screen = SDL_GetVideoSurface();
        check(dw >= 320 && Screen->w == dw / scale && Screen->h == dh / scale,
              "fullscreen: not the display over its scale");
        // With a 1920 x 1080 display and a scale of 4, for example, the screen would be 480 x 270
        // and the picture at (80, 15). The check needs a display wider than the scaled picture,
        // since x0 must be above 0.
        int x0 = (Screen->w - 320) / 2, y0 = (Screen->h - 240) / 2;
        check(x0 > 0 && shows(x0, y0), "fullscreen: the picture is not in the middle");
        check(ScreenPixels(0, 0, x0, Screen->h) == std::vector<uint16_t>(x0 * Screen->h, 0),
              "fullscreen: no black border");
        check(pointer(x0 + 5, y0 + 7, 5, 7), "fullscreen: the pointer is not moved into the picture");

        PlatformToggleFullscreen();
        Screen = SDL_GetVideoSurface();
        check(Screen->w == 320 && Screen->h == 240, "windowed: not the 320 x 240 screen");
        check(shows(0, 0), "windowed: the picture is not shown");
        check(pointer(5, 7, 5, 7), "windowed: the pointer is moved");
        // A short write also fails the child, so a cut-off report cannot pass for an empty one.
        return write(fd, wrong.data(), wrong.size()) == (ssize_t)wrong.size() ? 0 : 1;
    }));
    child.Wait(30000);
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(child.ExitCode(), 0);
}

TEST_F(Surfaces, PackPicturesAreCheckedBeforeDecoding)
{
    std::string gif = "GIF89a" + std::string(100, '\0');
    std::string pcx = std::string("\x0a\x05\x01\x08", 4) + std::string(124, '\0');
    std::string xcf = "gimp xcf file" + std::string(100, '\0');
    // Where a size is not itself the fault, the pixel data is long enough, so only the named fault
    // can cause the refusal: 4 x 4 at 24 bits needs 48 of the 64 bytes. An 8-bit palette takes up
    // to 256 x 4 = 1024 bytes, which 64 cannot hold. The 17-colour case has room for its palette,
    // 17 x 4 = 68 bytes after the 54 of headers, but 4 bits can name only 16.
    const struct { const char *what; std::string data; } bad[] = {
        { "bit count 0x3004", BmpFile({ 4, 4, 0x3004 }, std::string(72, 0)) },
        { "16383 x 32767", BmpFile({ 16383, 32767 }, std::string(64, 0)) },
        { "0 wide", BmpFile({ 0, 4 }, std::string(64, 0)) },
        { "2 planes", BmpFile({ 4, 4, 24, 2 }, std::string(64, 0)) },
        { "no room for the palette", BmpFile({ 4, 4, 8 }, std::string(64, 0)) },
        { "RLE8 at 24 bits", BmpFile({ 4, 4, 24, 1, 1 }, std::string(64, 0)) },
        { "more colours than bits", BmpFile({ 4, 4, 4, 1, 0, 17, 54 + 68 }, std::string(100, 0)) },
        { "pixel data past the end", BmpFile({ 64, 64 }, std::string(10, 0)) },
        { "gif", gif }, { "pcx", pcx }, { "xcf", xcf },
    };
    testing::internal::CaptureStderr();
    for (auto &c : bad) {
        testing::internal::CaptureStdout();
        {
            Surface s(SDL_RWFromMem((void *)c.data.data(), (int)c.data.size()));
            EXPECT_EQ(s.GetWidth(), 0) << c.what;
            EXPECT_EQ(s.Pixels, nullptr) << c.what;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load from RWops\n") << c.what;
    }
    testing::internal::GetCapturedStderr();

    // A palette picture, as SDL itself writes one, still loads.
    SDL_Surface *pic = SDL_CreateRGBSurface(SDL_SWSURFACE, 6, 5, 8, 0, 0, 0, 0);
    // Index 0 is the key's magenta and index 1 is white. The picture is filled with 1, so a loader
    // that ignored the palette or mixed up its entries would not give 0xFFFF at the last real
    // pixel.
    SDL_Color pal[2] = { { 255, 0, 255, 0 }, { 255, 255, 255, 0 } };
    SDL_SetColors(pic, pal, 0, 2);
    SDL_FillRect(pic, NULL, 1);
    std::string path = testing::TempDir() + "pal.bmp";
    ASSERT_EQ(SDL_SaveBMP(pic, path.c_str()), 0);
    SDL_FreeSurface(pic);
    Surface s(SDL_RWFromFile(path.c_str(), "rb"));
    EXPECT_EQ(s.GetWidth(), 8);
    EXPECT_EQ(s.GetPixel(TVector(5, 4)), 0xFFFF);
}

// Valid pictures keep their pixels through the pack loader, whatever chunks
// it drops: every picture of PngSuite and of libpng's own test set (all
// colour types, bit depths, interlacing, gamma, sRGB, transparency and
// background chunks), read from a stored member, against our own decoder.
// libpng's crashers, damaged on purpose, are refused, or load with their
// pixels where the damage lies only in chunks the game drops.
TEST_F(Surfaces, PngTestSuitesLoadWithTheirPixels)
{
    std::string root = PP_LIBPNG_SOURCE "/contrib/";
    int good = 0, crashers = 0, refused = 0;
    // The iterator does not descend, so the crashers inside testpngs are met only under their own
    // entry and counted once.
    for (const char *dir : { "pngsuite", "pngsuite/interlaced", "testpngs", "testpngs/crashers" })
        for (auto &e : std::filesystem::directory_iterator(root + dir)) {
            if (e.path().extension() != ".png")
                continue;
            std::string path = e.path().string(), png = ReadFile(path);
            bool crasher = strstr(dir, "crashers") != NULL;
            (crasher ? crashers : good)++;
            std::string pack = testing::TempDir() + "suite.zip";
            // The same archive is rewritten for every picture, so each pass closes it before the
            // next one starts.
            ASSERT_TRUE(WriteZip(pack, { { "p.png", png, false } }));
            unzFile zip = unzOpen(pack.c_str());
            testing::internal::CaptureStdout();
            Surface *s = new Surface(RWopsFromZip(zip, "p.png"), 1);
            testing::internal::GetCapturedStdout();
            Picture want;
            // Refusal is accepted only for the crashers. A picture that loads must also decode
            // here and match in size and pixels, even if it is a crasher.
            if (!s->Pixels) {
                EXPECT_TRUE(crasher) << path << " is refused";
                refused++;
            } else if (!DecodePng(png, &want)) {
                ADD_FAILURE() << path << " loads, but our decoder refuses it";
            } else {
                EXPECT_EQ(s->GetWidth(), (want.W + 3) & ~3) << path;
                EXPECT_EQ(s->GetHeight(), want.H) << path;
                int wrong = 0;
                // Both sizes bound the loops, so a wrong size is reported by the checks above and
                // does not lead to reads outside either picture.
                for (int y = 0; y < want.H && y < s->GetHeight(); y++)
                    for (int x = 0; x < want.W && x < s->GetWidth(); x++) {
                        const uint8_t *p = want.At(x, y);
                        // Only red, green and blue are compared; the decoder's alpha plays no
                        // part.
                        wrong += s->GetPixel(TVector(x, y)) != Rgb565(p[0] << 16 | p[1] << 8 | p[2]);
                    }
                EXPECT_EQ(wrong, 0) << path << ": pixels unlike our decoder's";
            }
            testing::internal::CaptureStderr();
            delete s;
            testing::internal::GetCapturedStderr();
            unzClose(zip);
        }
    // A minimum count keeps the test from passing on missing or nearly empty directories, where
    // the loop would check little or nothing.
    EXPECT_GE(good, 160) << "PngSuite and testpngs from " << root;
    EXPECT_GE(refused, crashers - 1) << "all but the one with only empty ancillary chunks";
}
