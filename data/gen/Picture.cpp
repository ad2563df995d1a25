// Pictures and the two file formats the game reads them in: uncompressed
// 24-bit BMP and 24-bit PNG.
#include "Gen.h"

#include <stdio.h>
#include <zlib.h>

// Stores a picture as three bytes per pixel, row after row, and encodes it as BMP or PNG. Both
// writers build the whole file in memory and hand it to WriteFile in one piece; the BMP fields go
// through the little-endian Put16 and Put32, the PNG ones through Put32BE. Failures end in Fail,
// which prints the reason and returns false, so a caller can return its result directly.
Picture::Picture(int w, int h, int r, int g, int b) : W(w), H(h), Rgb((size_t)w * h * 3)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            Set(x, y, r, g, b);
}

// Points outside the picture are dropped, so drawing code may run over the edges. Colours are not
// clamped: the casts keep the low 8 bits, so 256 would become 0.
void Picture::Set(int x, int y, int r, int g, int b)
{
    if (x < 0 || y < 0 || x >= W || y >= H)
        return;
    uint8_t *p = &Rgb[(y * W + x) * 3];
    p[0] = (uint8_t)r;
    p[1] = (uint8_t)g;
    p[2] = (uint8_t)b;
}

bool Fail(const std::string &what)
{
    fprintf(stderr, "ppgen: %s\n", what.c_str());
    return false;
}

// Lines are appended to what the vector already holds. Dropping every '\r' makes LF and CRLF files
// read alike.
bool ReadText(const std::string &path, std::vector<std::string> &lines)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return Fail("cannot read " + path);
    std::string line;
    // An int, so that EOF stays distinct from a byte of 255.
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += (char)c;
        }
    }
    // Keeps a last line that has no newline after it.
    if (!line.empty())
        lines.push_back(line);
    fclose(f);
    return true;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return Fail("cannot write " + path);
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so the file is closed even after a short write; its
    // result counts too, since buffered bytes may fail only when flushed.
    ok = fclose(f) == 0 && ok;
    return ok ? true : Fail("short write to " + path);
}

static void Put16(std::vector<uint8_t> &v, uint32_t x)
{
    v.push_back(x & 255);
    v.push_back((x >> 8) & 255);
}

static void Put32(std::vector<uint8_t> &v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

static void Put32BE(std::vector<uint8_t> &v, uint32_t x)
{
    v.push_back((x >> 24) & 255);
    v.push_back((x >> 16) & 255);
    v.push_back((x >> 8) & 255);
    v.push_back(x & 255);
}

// BITMAPFILEHEADER and BITMAPINFOHEADER, then the rows bottom-up in BGR
// order, each padded to a multiple of 4 bytes.
bool WriteBmp(const std::string &path, const Picture &pic)
{
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes of pixels and a row of 16.
    uint32_t rowBytes = (pic.W * 3 + 3) & ~3u;
    uint32_t dataSize = rowBytes * pic.H;
    std::vector<uint8_t> v;

    v.push_back('B');
    v.push_back('M');
    Put32(v, 14 + 40 + dataSize);
    Put32(v, 0);
    Put32(v, 14 + 40);

    Put32(v, 40);
    Put32(v, pic.W);
    // A positive height tells readers that the bottom row comes first, matching the loop below.
    Put32(v, pic.H);
    Put16(v, 1);            // planes
    Put16(v, 24);           // bits per pixel
    Put32(v, 0);            // BI_RGB
    Put32(v, dataSize);
    Put32(v, 2835);         // 72 dpi
    Put32(v, 2835);
    Put32(v, 0);
    Put32(v, 0);

    for (int y = pic.H - 1; y >= 0; y--) {
        for (int x = 0; x < pic.W; x++) {
            const uint8_t *p = pic.At(x, y);
            v.push_back(p[2]);
            v.push_back(p[1]);
            v.push_back(p[0]);
        }
        for (uint32_t i = pic.W * 3; i < rowBytes; i++)
            v.push_back(0);
    }
    return WriteFile(path, v);
}

static void PngChunk(std::vector<uint8_t> &v, const char *type, const std::vector<uint8_t> &data)
{
    Put32BE(v, (uint32_t)data.size());
    // The checksum covers the type and the data but not the length, so its start is marked after
    // the length is written.
    size_t start = v.size();
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, &v[start], (uInt)(v.size() - start));
    Put32BE(v, (uint32_t)crc);
}

// 8-bit truecolour, no interlace; every row with filter type 1 (each byte
// minus the one a pixel to its left), which suits smooth gradients.
bool WritePng(const std::string &path, const Picture &pic)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < pic.H; y++) {
        raw.push_back(1);
        const uint8_t *row = pic.At(0, y);
        // The first pixel has no left neighbour and is stored as it is. Differences wrap modulo
        // 256, as 10 - 20 gives 246, and a decoder's addition wraps back.
        for (int i = 0; i < pic.W * 3; i++)
            raw.push_back((uint8_t)(row[i] - (i >= 3 ? row[i - 3] : 0)));
    }
    // Goes in as the buffer's capacity, enough for the worst case, and comes out of compress2 as
    // the real length, hence the resize below.
    uLongf packedSize = compressBound(raw.size());
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), raw.size(), 9) != Z_OK)
        return Fail("zlib failed on " + path);
    packed.resize(packedSize);

    std::vector<uint8_t> ihdr;
    Put32BE(ihdr, pic.W);
    Put32BE(ihdr, pic.H);
    ihdr.push_back(8);      // bit depth
    ihdr.push_back(2);      // colour type: RGB
    ihdr.push_back(0);      // deflate
    ihdr.push_back(0);      // adaptive filtering
    ihdr.push_back(0);      // no interlace

    static const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<uint8_t> v(signature, signature + 8);
    PngChunk(v, "IHDR", ihdr);
    PngChunk(v, "IDAT", packed);
    PngChunk(v, "IEND", std::vector<uint8_t>());
    return WriteFile(path, v);
}
