#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <limits.h>
#include <unzip.h>

#include <string>
#include <vector>

#include "GP2xSurface.h"
#include "ZipFixture.h"
#include "ZipRWops.h"

// Byte i of the counting member; neighbours differ and the pattern has no
// short period, so a misplaced read shows.
static char CountByte(long i) { return (char)(i * 131 + (i >> 8)); }

static std::string Counting(long n)
{
    std::string s((size_t)n, '\0');
    for (long i = 0; i < n; i++)
        s[(size_t)i] = CountByte(i);
    return s;
}

// The picture's pixels: every 565 field exact, odd pixels magenta.
static uint32_t Pattern(int x, int y)
{
    return (x + y) % 2 ? 0xFF00FF : (uint32_t)(x * 16 & 0xF8) << 16 | (uint32_t)(y * 32 & 0xFC) << 8 | 0x08;
}

static const int CountLen = 4000;
static const char OtherText[] = "the other member";

// One archive per test, all members stored or all deflated (the parameter).
class ZipStream : public ::testing::TestWithParam<bool> {
protected:
    TempFolder tmp;
    unzFile zip = NULL;

    void SetUp() override
    {
        bool deflated = GetParam();
        std::string path = MakeZip(tmp.Path("pack.zip"), {
            {"level1b.bmp", BmpBytes(Picture(13, 7, Pattern)), deflated},
            {"pack/level2b.bmp", BmpBytes(Picture(4, 4, Pattern)), deflated},
            {"counting.bin", Counting(CountLen), deflated},
            {"other.txt", OtherText, deflated},
        });
        zip = unzOpen(path.c_str());
        ASSERT_TRUE(zip != NULL);
    }
    void TearDown() override
    {
        if (zip)
            unzClose(zip);
    }
    // Reads n bytes (fewer at the end) from the stream.
    static std::string Read(SDL_RWops *s, int n)
    {
        std::string out((size_t)n, '\0');
        int got = SDL_RWread(s, &out[0], 1, n);
        out.resize(got > 0 ? (size_t)got : 0);
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(Zip, ZipStream, ::testing::Bool(),
                         [](const testing::TestParamInfo<bool> &p) { return p.param ? "Deflated" : "Stored"; });

TEST_P(ZipStream, NamesIgnoreLetterCaseButNotFolders)
{
    struct { const char *name; const char *stored; } cases[] = {
        {"level1b.bmp", "level1b.bmp"},
        {"LEVEL1B.BMP", "level1b.bmp"},
        {"level1B.bmp", "level1b.bmp"},
        {"pack/level2b.bmp", "pack/level2b.bmp"},
        {"PACK/Level2B.bmp", "pack/level2b.bmp"},
        {"level2b.bmp", NULL},
        {"level1b.bm", NULL},
        {"missing.bmp", NULL},
        {"", NULL},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        SDL_RWops *s = RWopsFromZip(zip, c.name);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        if (!c.stored) {
            EXPECT_TRUE(s == NULL);
            continue;
        }
        ASSERT_TRUE(s != NULL);
        std::string want = c.stored[0] == 'p' ? BmpBytes(Picture(4, 4, Pattern)) : BmpBytes(Picture(13, 7, Pattern));
        EXPECT_EQ(Read(s, 1000), want);
        EXPECT_EQ(SDL_RWclose(s), 0);
    }
}

TEST_P(ZipStream, PositionQueryAnswersZeroAndMovesNothing)
{
    SDL_RWops *s = RWopsFromZip(zip, "counting.bin");
    ASSERT_TRUE(s != NULL);
    EXPECT_EQ(SDL_RWtell(s), 0);
    EXPECT_EQ(Read(s, 100), Counting(100));
    EXPECT_EQ(SDL_RWtell(s), 0);
    EXPECT_EQ(Read(s, 1), std::string(1, CountByte(100)));
    SDL_RWclose(s);
}

TEST_P(ZipStream, AbsoluteSeekStartsAgainFromTheFirstByte)
{
    // However far reading got, past the end included.
    for (int before : {0, 1, 54, 56, 100, CountLen - 1, CountLen, CountLen + 10}) {
        SCOPED_TRACE(before);
        SDL_RWops *s = RWopsFromZip(zip, "counting.bin");
        ASSERT_TRUE(s != NULL);
        Read(s, before);
        EXPECT_EQ(SDL_RWseek(s, 54, SEEK_SET), 0);
        EXPECT_EQ(Read(s, 2), Counting(56).substr(54));
        SDL_RWclose(s);
    }
}

TEST_P(ZipStream, SeekPastTheEndLeavesNothingToRead)
{
    SDL_RWops *s = RWopsFromZip(zip, "counting.bin");
    ASSERT_TRUE(s != NULL);
    char buf[16];
    EXPECT_EQ(SDL_RWseek(s, CountLen + 10, SEEK_SET), 0);
    EXPECT_EQ(SDL_RWread(s, buf, 1, 16), 0);
    EXPECT_EQ(SDL_RWseek(s, CountLen - 5, SEEK_SET), 0);
    EXPECT_EQ(SDL_RWseek(s, 100, SEEK_CUR), 0);
    EXPECT_EQ(SDL_RWread(s, buf, 1, 16), 0);
    EXPECT_EQ(SDL_RWtell(s), 0);
    // The member can still be read again from its start.
    EXPECT_EQ(SDL_RWseek(s, 0, SEEK_SET), 0);
    EXPECT_EQ(Read(s, 3), Counting(3));
    SDL_RWclose(s);
}

TEST_P(ZipStream, RefusedSeeksLeaveTheStreamAlone)
{
    struct { int offset, whence; const char *says; } cases[] = {
        {0, SEEK_END, "Error: Zip_seek called!\nZip_seek: 0 2\n"},
        {-10, SEEK_END, "Error: Zip_seek called!\nZip_seek: -10 2\n"},
        {5, 3, "Error: Zip_seek called!\nZip_seek: 5 3\n"},
        {-1, SEEK_CUR, "Error: Zip_seek cannot go back: -1 1\n"},
        {INT_MIN, SEEK_CUR, "Error: Zip_seek cannot go back: -2147483648 1\n"},
        {-54, SEEK_SET, "Error: Zip_seek cannot go back: -54 0\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.says);
        SDL_RWops *s = RWopsFromZip(zip, "counting.bin");
        ASSERT_TRUE(s != NULL);
        Read(s, 10);
        testing::internal::CaptureStdout();
        EXPECT_EQ(SDL_RWseek(s, c.offset, c.whence), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.says);
        EXPECT_EQ(Read(s, 2), Counting(12).substr(10));
        SDL_RWclose(s);
    }
}

TEST_P(ZipStream, WriteWritesNothing)
{
    SDL_RWops *s = RWopsFromZip(zip, "counting.bin");
    ASSERT_TRUE(s != NULL);
    Read(s, 10);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SDL_RWwrite(s, "xy", 1, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Zip_write called!\n");
    EXPECT_EQ(Read(s, 2), Counting(12).substr(10));
    SDL_RWclose(s);
}

TEST_P(ZipStream, ReadCountsBytes)
{
    SDL_RWops *s = RWopsFromZip(zip, "counting.bin");
    ASSERT_TRUE(s != NULL);
    std::vector<char> buf(CountLen);
    EXPECT_EQ(SDL_RWread(s, buf.data(), 4, 10), 40);
    EXPECT_EQ(SDL_RWread(s, buf.data(), 0, 10), 0);
    EXPECT_EQ(SDL_RWread(s, buf.data(), 10, 0), 0);
    EXPECT_EQ(SDL_RWread(s, buf.data(), -1, 10), 0);
    EXPECT_EQ(SDL_RWread(s, buf.data(), 10, -1), 0);
    // An oversized request gets what is left of the member.
    EXPECT_EQ(SDL_RWread(s, buf.data(), 65536, 65536), CountLen - 40);
    EXPECT_EQ(std::string(buf.data(), CountLen - 40), Counting(CountLen).substr(40));
    SDL_RWclose(s);
}

TEST_P(ZipStream, NextStreamReadsItsMemberFromTheStart)
{
    SDL_RWops *s = RWopsFromZip(zip, "counting.bin");
    ASSERT_TRUE(s != NULL);
    Read(s, 10);
    EXPECT_EQ(SDL_RWclose(s), 0);
    s = RWopsFromZip(zip, "other.txt");
    ASSERT_TRUE(s != NULL);
    EXPECT_EQ(Read(s, 100), OtherText);
    EXPECT_EQ(SDL_RWclose(s), 0);
    s = RWopsFromZip(zip, "counting.bin");
    ASSERT_TRUE(s != NULL);
    EXPECT_EQ(Read(s, 3), Counting(3));
    EXPECT_EQ(SDL_RWclose(s), 0);
}

TEST_P(ZipStream, BmpMemberDecodesIntoASurface)
{
    Surface pic(RWopsFromZip(zip, "LEVEL1B.BMP"));
    ASSERT_EQ(pic.GetWidth(), 16);
    ASSERT_EQ(pic.GetHeight(), 7);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(pic.GetPixel(TVector(x, y)), x < 13 ? Rgb565(Pattern(x, y)) : 0) << x << "," << y;
    EXPECT_EQ(pic.GetPixel(TVector(1, 0)), COLOUR_KEY);

    // The archive stays open for the next picture.
    SDL_Surface *raw = IMG_Load_RW(RWopsFromZip(zip, "pack/level2b.bmp"), 1);
    ASSERT_TRUE(raw != NULL) << IMG_GetError();
    EXPECT_EQ(raw->w, 4);
    EXPECT_EQ(raw->h, 4);
    SDL_FreeSurface(raw);
}

TEST_P(ZipStream, LongSkipsInsideABigMember)
{
    const long big = 8L << 20;
    std::string path = MakeZip(tmp.Path("big.zip"), {{"big.bin", Counting(big), GetParam()}});
    unzFile bigZip = unzOpen(path.c_str());
    ASSERT_TRUE(bigZip != NULL);
    SDL_RWops *s = RWopsFromZip(bigZip, "big.bin");
    ASSERT_TRUE(s != NULL);
    std::string all = Counting(big);
    EXPECT_EQ(SDL_RWseek(s, 7000003, SEEK_SET), 0);
    EXPECT_EQ(Read(s, 16), all.substr(7000003, 16));
    EXPECT_EQ(SDL_RWseek(s, 1000000, SEEK_CUR), 0);
    EXPECT_EQ(Read(s, 16), all.substr(8000019, 16));
    EXPECT_EQ(SDL_RWseek(s, 5, SEEK_SET), 0);
    EXPECT_EQ(Read(s, 16), all.substr(5, 16));
    SDL_RWclose(s);
    unzClose(bigZip);
}

// A damaged member reaches the picture loader as a read error, whether the
// inflater notices or only the CRC at the end does.
TEST(ZipFaults, CorruptMemberIsAReadErrorNeverData)
{
    // Damaged stored bytes pass the inflater and only the CRC catches them;
    // a damaged block header stops the inflater itself.
    std::string bmp = BmpBytes(Picture(64, 32, Pattern));
    // at: where the damage starts, in thousandths of the packed size.
    struct { const char *what; bool deflated; int level, at, count; } cases[] = {
        {"stored member", false, 0, 500, 1},
        {"deflate, stored blocks", true, 0, 500, 1},
        {"deflate, coded, head", true, 9, 0, 4},
        {"deflate, coded, middle", true, 9, 500, 8},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        std::string path = MakeZip(tmp.Path("bad.zip"), {{"level1b.bmp", bmp, c.deflated, c.level}});
        long packed = FlipMemberBytes(path, "level1b.bmp", 0, 0);   // nothing flipped yet
        ASSERT_GT(packed, 0);
        ASSERT_EQ(FlipMemberBytes(path, "level1b.bmp", packed * c.at / 1000, c.count), packed);
        unzFile zip = unzOpen(path.c_str());
        ASSERT_TRUE(zip != NULL);

        // Reading all of it ends in a negative result, not in the full picture.
        SDL_RWops *s = RWopsFromZip(zip, "level1b.bmp");
        ASSERT_TRUE(s != NULL);
        char buf[100];
        long total = 0;
        int got;
        while ((got = SDL_RWread(s, buf, 1, sizeof(buf))) > 0)
            total += got;
        EXPECT_LT(got, 0);
        EXPECT_LT(total, (long)bmp.size());
        SDL_RWclose(s);

        // A skip through the damage fails the seek.
        s = RWopsFromZip(zip, "level1b.bmp");
        ASSERT_TRUE(s != NULL);
        EXPECT_EQ(SDL_RWseek(s, (int)bmp.size(), SEEK_SET), -1);
        SDL_RWclose(s);

        testing::internal::CaptureStdout();
        Surface pic(RWopsFromZip(zip, "level1b.bmp"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load from RWops\n");
        EXPECT_EQ(pic.GetWidth(), 0);
        unzClose(zip);
    }
}

// The rewind reopens the member, which reads its header from the file again.
TEST(ZipFaults, RewindFailsWhenTheMemberCannotBeReopened)
{
    TempFolder tmp;
    std::string path = MakeZip(tmp.Path("pack.zip"), {{"counting.bin", Counting(1 << 16), false}});
    unzFile zip = unzOpen(path.c_str());
    ASSERT_TRUE(zip != NULL);
    SDL_RWops *s = RWopsFromZip(zip, "counting.bin");
    ASSERT_TRUE(s != NULL);
    // Far enough into the file that its buffered part no longer holds the header.
    EXPECT_EQ(SDL_RWseek(s, 1 << 16, SEEK_CUR), 0);
    std::string z = ReadFile(path);
    z[0] = 'X';   // the member's local header signature
    WriteFile(path, z);
    EXPECT_EQ(SDL_RWseek(s, 0, SEEK_SET), -1);
    EXPECT_EQ(SDL_RWclose(s), 0);
    unzClose(zip);
}
