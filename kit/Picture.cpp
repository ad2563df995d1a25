#include "kit/Picture.h"
#include "kit/Files.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

Picture::Picture(int w, int h, int r, int g, int b) : W(w), H(h), Rgb((size_t)w * h * 3)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            Set(x, y, r, g, b);
}

Picture::Picture(int w, int h, std::vector<uint8_t> rgb) : W(w), H(h), Rgb(std::move(rgb))
{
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
    return (int)(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

bool LoadPicture(const std::string &bytes, Picture *pic)
{
    SDL_RWops *rw = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
    SDL_Surface *s = rw ? IMG_Load_RW(rw, 1) : NULL;
    if (!s)
        return false;
    int bpp = s->format->BytesPerPixel;
    *pic = Picture(s->w, s->h, 0, 0, 0);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; y++) {
        const Uint8 *row = (const Uint8 *)s->pixels + y * s->pitch;
        for (int x = 0; x < s->w; x++) {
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

std::string BmpFile(const BmpHeader &head, const std::string &body)
{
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

static void PngChunk(std::string &v, const char *type, const std::string &data)
{
    PutBE(v, (uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    v += body;
    PutBE(v, (uint32_t)crc32(crc32(0L, Z_NULL, 0), (const Bytef *)body.data(), (uInt)body.size()));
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
        for (int i = 0; i < pic.W * 3; i++)
            raw += (char)(uint8_t)(row[i] - (i >= 3 ? row[i - 3] : 0));
    }
    uLongf packedSize = compressBound((uLong)raw.size());
    std::string packed(packedSize, '\0');
    if (compress2((Bytef *)&packed[0], &packedSize, (const Bytef *)raw.data(), (uLong)raw.size(), 9) != Z_OK)
        return "";
    packed.resize(packedSize);

    std::string ihdr;
    PutBE(ihdr, (uint32_t)pic.W);
    PutBE(ihdr, (uint32_t)pic.H);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);   // 8 bits, RGB, deflate, adaptive filters, no interlace
    std::string v("\x89PNG\r\n\x1a\n", 8);
    PngChunk(v, "IHDR", ihdr);
    PngChunk(v, "IDAT", packed);
    PngChunk(v, "IEND", "");
    return v;
}

bool WriteBmp(const std::string &path, const Picture &pic)
{
    return WriteFile(path, BmpBytes(pic));
}

bool WritePng(const std::string &path, const Picture &pic)
{
    std::string png = PngBytes(pic);
    return !png.empty() && WriteFile(path, png);
}
