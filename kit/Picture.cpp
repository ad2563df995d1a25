/*
 * Converts packed RGB pictures to and from RGB565, BMP and PNG bytes. A picture is loaded either
 * through SDL_image or by a decoder that walks the PNG chunks, inflates the joined image data and
 * undoes the row filters itself; both store pixels through Set, which checks coordinates, while At
 * does not. Writing builds the whole file as a byte string, with little-endian fields for BMP and
 * big-endian ones for PNG, before WriteFile gets it.
 */
#include "kit/Picture.h"
#include "kit/Files.h"

#include <SDL.h>
#include <SDL_image.h>
#include <stdlib.h>
#include <zlib.h>

Picture::Picture(int w, int h, int r, int g, int b) : W(w), H(h), Rgb((size_t)w * h * 3)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            Set(x, y, r, g, b);
}

Picture::Picture(int w, int h, std::vector<uint8_t> rgb) : W(w), H(h), Rgb(std::move(rgb))
{
    // Short data is filled up with zeros, which is black, and long data is cut, so each pixel has
    // its 3 bytes.
    Rgb.resize((size_t)w * h * 3);
}

Picture::Picture(int w, int h, const std::function<uint32_t(int, int)> &rgb) : W(w), H(h), Rgb((size_t)w * h * 3)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c = rgb(x, y);
            Set(x, y, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
        }
}

void Picture::Set(int x, int y, int r, int g, int b)
{
    if (x < 0 || y < 0 || x >= W || y >= H)
        return;
    uint8_t *p = &Rgb[((size_t)y * W + x) * 3];
    p[0] = (uint8_t)r;
    p[1] = (uint8_t)g;
    p[2] = (uint8_t)b;
}

Picture PictureFrom565(const uint16_t *pixels, int w, int h, int pitch)
{
    Picture pic(w, h, 0, 0, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned p = pixels[(size_t)y * pitch + x];
            unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            pic.Set(x, y, r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
        }
    return pic;
}

int Rgb565(uint32_t rgb)
{
    // Low bits are cut, not rounded: 0xFF8040 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08. Colours
    // widened by PictureFrom565 come back unchanged.
    return (int)(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

bool LoadPicture(const std::string &bytes, Picture *pic)
{
    SDL_RWops *rw = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
    // SDL reads bytes in place, without a copy; the 1 makes IMG_Load_RW close rw even when it
    // fails.
    SDL_Surface *s = rw ? IMG_Load_RW(rw, 1) : NULL;
    if (!s)
        return false;
    int bpp = s->format->BytesPerPixel;
    *pic = Picture(s->w, s->h, 0, 0, 0);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; y++) {
        const Uint8 *row = (const Uint8 *)s->pixels + y * s->pitch;
        for (int x = 0; x < s->w; x++) {
            // The pixel's bytes are joined lowest first into the value SDL_GetRGB takes; on a
            // palette surface that value is an index, which it looks up.
            Uint32 p = 0;
            for (int b = 0; b < bpp; b++)
                p |= (Uint32)row[x * bpp + b] << (8 * b);
            Uint8 r, g, b;
            SDL_GetRGB(p, s->format, &r, &g, &b);
            pic->Set(x, y, r, g, b);
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

static uint32_t GetBE(const std::string &b, size_t at)
{
    // Unlike GetLE this checks no bounds, so callers make sure 4 bytes are there. The uint8_t
    // casts keep bytes from 0x80 up from turning negative.
    return (uint32_t)(uint8_t)b[at] << 24 | (uint8_t)b[at + 1] << 16 | (uint8_t)b[at + 2] << 8 | (uint8_t)b[at + 3];
}

// Picks the left, above or upper-left byte nearest to a + b - c. PNG fixes the order of ties, a
// before b before c: for 10, 16 and 12, p is 14, b and c are both 2 away, and b = 16 wins.
static int Paeth(int a, int b, int c)
{
    int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Gathers the chunks, inflates the image data, then unfilters the rows and spreads their pixels
// pass by pass. A failure up to the end of inflating leaves *pic alone; a later one returns false
// with *pic already replaced and perhaps partly drawn.
bool DecodePng(const std::string &bytes, Picture *pic)
{
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    // The image data is one zlib stream that may be split anywhere across IDAT chunks, so the
    // pieces are joined before inflating.
    std::string ihdr, plte, idat;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        size_t len = GetBE(bytes, at);
        if (at + 12 + len > bytes.size())
            return false;
        std::string type = bytes.substr(at + 4, 4), data = bytes.substr(at + 8, len);
        if (type == "IHDR")
            ihdr = data;
        else if (type == "PLTE")
            plte = data;
        else if (type == "IDAT")
            idat += data;
        else if (type == "IEND")
            break;
        at += 12 + len;
    }
    if (ihdr.size() != 13)
        return false;
    int w = (int)GetBE(ihdr, 0), h = (int)GetBE(ihdr, 4);
    int depth = (uint8_t)ihdr[8], type = (uint8_t)ihdr[9], interlace = (uint8_t)ihdr[12];
    int channels = type == 0 || type == 3 ? 1 : type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 0;
    // A size field above 0x7FFFFFFF has turned negative and is refused here. The cap is 67108864
    // pixels, so 8192 by 8192 just passes.
    if (w <= 0 || h <= 0 || channels == 0 || (long)w * h > 1 << 26)
        return false;

    std::string raw;
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = (Bytef *)idat.data();
    z.avail_in = (uInt)idat.size();
    int err = Z_OK;
    // Each round yields at most 65536 bytes. When the data ends early, inflate can make no
    // progress and returns Z_BUF_ERROR, which ends the loop; only a complete stream passes.
    while (err == Z_OK) {
        char out[65536];
        z.next_out = (Bytef *)out;
        z.avail_out = sizeof(out);
        err = inflate(&z, Z_NO_FLUSH);
        raw.append(out, sizeof(out) - z.avail_out);
    }
    inflateEnd(&z);
    if (err != Z_STREAM_END)
        return false;

    // Sample i of a row: a byte up to 8 bits, the high byte of 16.
    auto sample = [depth](const uint8_t *row, long i) -> int {
        if (depth == 16)
            return row[2 * i];
        // Samples are packed from the top bit down. At depth 2, sample 5 is in byte 10 / 8 = 1,
        // shifted down by 8 - 2 - 2 = 4 and masked with 3.
        return row[i * depth / 8] >> (8 - depth - (int)(i * depth % 8)) & ((1 << depth) - 1);
    };
    *pic = Picture(w, h, 0, 0, 0);
    // Adam7's seven passes, or the whole picture as one.
    static const int x0[8] = { 0, 4, 0, 2, 0, 1, 0, 0 }, dx[8] = { 8, 8, 4, 4, 2, 2, 1, 1 };
    static const int y0[8] = { 0, 0, 4, 0, 2, 0, 1, 0 }, dy[8] = { 8, 8, 8, 4, 4, 2, 2, 1 };
    int bpp = (depth * channels + 7) / 8;   // bytes a filter looks back
    size_t at = 0;
    for (int p = interlace ? 0 : 7; p < (interlace ? 7 : 8); p++) {
        // Rounded up: in the second pass, start 4 and step 8, a width of 5 gives (5 - 4 + 7) / 8 =
        // 1 column and a width of 4 gives 0. An empty pass has no bytes in the stream, not even
        // filter bytes, so at stays put.
        int pw = (w - x0[p] + dx[p] - 1) / dx[p], ph = (h - y0[p] + dy[p] - 1) / dy[p];
        if (pw <= 0 || ph <= 0)
            continue;
        size_t rowBytes = ((size_t)pw * depth * channels + 7) / 8;
        // Each pass is filtered as a picture of its own, so its first row sees zeros above.
        std::vector<uint8_t> prev(rowBytes, 0), row(rowBytes);
        for (int y = 0; y < ph; y++) {
            if (at + 1 + rowBytes > raw.size())
                return false;
            int filter = (uint8_t)raw[at];
            for (size_t i = 0; i < rowBytes; i++) {
                // a is the decoded byte one pixel to the left, b the one above and c the one above
                // a; outside the pass they count as 0.
                int a = i >= (size_t)bpp ? row[i - bpp] : 0, b = prev[i], c = i >= (size_t)bpp ? prev[i - bpp] : 0;
                int x = (uint8_t)raw[at + 1 + i];
                switch (filter) {
                case 0: break;
                case 1: x += a; break;
                case 2: x += b; break;
                case 3: x += (a + b) / 2; break;
                case 4: x += Paeth(a, b, c); break;
                default: return false;
                }
                // Filter sums wrap modulo 256: 250 plus a predicted 10 is 4.
                row[i] = (uint8_t)x;
            }
            at += 1 + rowBytes;
            for (int i = 0; i < pw; i++) {
                int r, g, b;
                if (type == 3) {
                    int k = sample(row.data(), i);
                    if ((size_t)k * 3 + 2 >= plte.size())
                        return false;
                    r = (uint8_t)plte[3 * k], g = (uint8_t)plte[3 * k + 1], b = (uint8_t)plte[3 * k + 2];
                } else if (type == 0 || type == 4) {
                    int v = sample(row.data(), (long)i * channels);
                    // Depth 2 gives 0, 85, 170 and 255, so the top level becomes full white.
                    if (depth < 8)
                        v = v * 255 / ((1 << depth) - 1);
                    r = g = b = v;
                } else {
                    r = sample(row.data(), (long)i * channels);
                    g = sample(row.data(), (long)i * channels + 1);
                    b = sample(row.data(), (long)i * channels + 2);
                }
                pic->Set(x0[p] + i * dx[p], y0[p] + y * dy[p], r, g, b);
            }
            prev = row;
        }
    }
    return true;
}

std::string BmpFile(const BmpHeader &head, const std::string &body)
{
    // PutLE grows b field by field, and the last field, at 50, leaves exactly 54 bytes. The values
    // of head go in unchecked, so they may disagree with body.
    std::string b = "BM";
    PutLE(b, 2, 54 + (uint32_t)body.size(), 4);
    PutLE(b, 6, 0, 4);
    PutLE(b, 10, head.offset, 4);
    PutLE(b, 14, 40, 4);
    PutLE(b, 18, (uint32_t)head.w, 4);
    PutLE(b, 22, (uint32_t)head.h, 4);
    PutLE(b, 26, (uint32_t)head.planes, 2);
    PutLE(b, 28, (uint32_t)head.bits, 2);
    PutLE(b, 30, head.compression, 4);
    PutLE(b, 34, head.imageSize, 4);
    PutLE(b, 38, (uint32_t)head.dotsPerMetre, 4);
    PutLE(b, 42, (uint32_t)head.dotsPerMetre, 4);
    PutLE(b, 46, head.colours, 4);
    PutLE(b, 50, 0, 4);
    return b + body;
}

// The rows bottom-up in BGR order, each padded to a multiple of 4 bytes.
std::string BmpBytes(const Picture &pic)
{
    // A width of 5 takes 15 bytes, rounded up to 16; the padding keeps the zeros rows starts with.
    size_t rowBytes = ((size_t)pic.W * 3 + 3) & ~(size_t)3;
    std::string rows(rowBytes * pic.H, '\0');
    for (int y = 0; y < pic.H; y++) {
        char *row = &rows[rowBytes * (pic.H - 1 - y)];
        for (int x = 0; x < pic.W; x++) {
            const uint8_t *p = pic.At(x, y);
            row[3 * x] = (char)p[2];
            row[3 * x + 1] = (char)p[1];
            row[3 * x + 2] = (char)p[0];
        }
    }
    BmpHeader head;
    head.w = pic.W;
    head.h = pic.H;
    head.imageSize = (uint32_t)rows.size();
    head.dotsPerMetre = 2835;
    return BmpFile(head, rows);
}

static void PutBE(std::string &v, uint32_t x)
{
    for (int i = 3; i >= 0; i--)
        v += (char)(x >> (8 * i));
}

std::string ZlibBytes(const std::string &raw, int level)
{
    // size goes in as the room for the worst case and comes back as the bytes used. Even empty
    // input packs to some bytes, so an empty result means failure.
    uLongf size = compressBound((uLong)raw.size());
    std::string packed(size, '\0');
    if (compress2((Bytef *)&packed[0], &size, (const Bytef *)raw.data(), (uLong)raw.size(), level) != Z_OK)
        return "";
    packed.resize(size);
    return packed;
}

std::string PngChunk(const char *type, const std::string &data)
{
    std::string v;
    PutBE(v, (uint32_t)data.size());
    // The CRC covers type and data but not the length, which counts the data alone.
    std::string body = std::string(type, 4) + data;
    v += body;
    PutBE(v, (uint32_t)crc32(crc32(0L, Z_NULL, 0), (const Bytef *)body.data(), (uInt)body.size()));
    return v;
}

// 8-bit truecolour, no interlace; filter type 1 (each byte minus the one a
// pixel to its left) suits the smooth gradients the generators draw.
std::string PngBytes(const Picture &pic)
{
    std::string raw;
    raw.reserve(((size_t)pic.W * 3 + 1) * pic.H);
    for (int y = 0; y < pic.H; y++) {
        raw += (char)1;
        const uint8_t *row = pic.At(0, y);
        // Subtracts the unfiltered left neighbour, modulo 256: 10 after 12 is stored as 254, and
        // the decoder's sum wraps back to 10.
        for (int i = 0; i < pic.W * 3; i++)
            raw += (char)(uint8_t)(row[i] - (i >= 3 ? row[i - 3] : 0));
    }
    std::string packed = ZlibBytes(raw);
    if (packed.empty())
        return "";

    std::string ihdr;
    PutBE(ihdr, (uint32_t)pic.W);
    PutBE(ihdr, (uint32_t)pic.H);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);   // 8 bits, RGB, deflate, adaptive filters, no interlace
    std::string v("\x89PNG\r\n\x1a\n", 8);
    return v + PngChunk("IHDR", ihdr) + PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

bool WriteBmp(const std::string &path, const Picture &pic)
{
    return WriteFile(path, BmpBytes(pic));
}

bool WritePng(const std::string &path, const Picture &pic)
{
    std::string png = PngBytes(pic);
    // A failed encoding stops before WriteFile, so a file already at path is kept.
    return !png.empty() && WriteFile(path, png);
}
