// pp-png: turns a picture (a pp-sim --shot BMP, say) into a PNG file, for
// the documentation.
//
//   pp-png IN.bmp OUT.png
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>
#include <zlib.h>

#include <vector>

static void Put32(std::vector<unsigned char> &v, unsigned long x)
{
    v.push_back((unsigned char)(x >> 24));
    v.push_back((unsigned char)(x >> 16));
    v.push_back((unsigned char)(x >> 8));
    v.push_back((unsigned char)x);
}

static void Chunk(std::vector<unsigned char> &png, const char *type, const std::vector<unsigned char> &data)
{
    Put32(png, data.size());
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, crc32(0, body.data(), (uInt)body.size()));
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: pp-png IN.bmp OUT.png\n");
        return 2;
    }
    SDL_Surface *pic = IMG_Load(argv[1]);
    if (!pic) {
        fprintf(stderr, "pp-png: cannot read %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    int w = pic->w, h = pic->h, bpp = pic->format->BytesPerPixel;
    // Each row: filter type 0, then the pixels as 8-bit RGB.
    std::vector<unsigned char> raw;
    SDL_LockSurface(pic);
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        const Uint8 *row = (const Uint8 *)pic->pixels + y * pic->pitch;
        for (int x = 0; x < w; x++) {
            Uint32 p = 0;
            const Uint8 *at = row + x * bpp;
            for (int b = 0; b < bpp; b++)
                p |= (Uint32)at[b] << (8 * b);
            Uint8 r, g, bl;
            SDL_GetRGB(p, pic->format, &r, &g, &bl);
            raw.push_back(r);
            raw.push_back(g);
            raw.push_back(bl);
        }
    }
    SDL_UnlockSurface(pic);
    SDL_FreeSurface(pic);

    uLongf packedSize = compressBound((uLong)raw.size());
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), (uLong)raw.size(), 9) != Z_OK)
        return 1;
    packed.resize(packedSize);

    std::vector<unsigned char> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<unsigned char> head;
    Put32(head, w);
    Put32(head, h);
    head.push_back(8);   // bits per sample
    head.push_back(2);   // RGB
    head.push_back(0);
    head.push_back(0);
    head.push_back(0);
    Chunk(png, "IHDR", head);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    FILE *f = fopen(argv[2], "wb");
    if (!f || fwrite(png.data(), 1, png.size(), f) != png.size() || fclose(f) != 0) {
        fprintf(stderr, "pp-png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
