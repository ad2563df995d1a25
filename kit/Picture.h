// The kit's pictures: RGB pictures read and written as BMP or PNG, decoded from PNG on our own, RGB565 frames, hostile BMP headers and PNG chunks.
#ifndef KIT_PICTURE_H
#define KIT_PICTURE_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

// An 8-bit RGB picture, rows top to bottom, 3 bytes a pixel.
struct Picture {
    int W = 0, H = 0;
    std::vector<uint8_t> Rgb;

    Picture() {}
    Picture(int w, int h, int r, int g, int b);
    Picture(int w, int h, std::vector<uint8_t> rgb);
    // rgb(x, y) gives each pixel as 0xRRGGBB.
    Picture(int w, int h, const std::function<uint32_t(int x, int y)> &rgb);
    void Set(int x, int y, int r, int g, int b);   // nothing outside the picture
    const uint8_t *At(int x, int y) const { return &Rgb[((size_t)y * W + x) * 3]; }
};

// The display format's pixels, rows pitch pixels apart, each 5- or 6-bit
// field widened by repeating its top bits.
Picture PictureFrom565(const uint16_t *pixels, int w, int h, int pitch);

// What a 0xRRGGBB colour becomes in the RGB565 display format.
int Rgb565(uint32_t rgb);

// Any picture SDL_image reads; false when it reads none.
bool LoadPicture(const std::string &bytes, Picture *pic);

// A PNG decoded here, apart from libpng and SDL_image, to check what they
// make of it: every colour type, bit depth and interlace PNG has; samples
// of 16 bits keep their high byte, grey levels below 8 bits are scaled to
// 0..255, and alpha and ancillary chunks are ignored. False when the file
// is not such a PNG.
bool DecodePng(const std::string &bytes, Picture *pic);

// An uncompressed bottom-up 24-bit BMP at 72 dots per inch.
std::string BmpBytes(const Picture &pic);

// A 24-bit PNG at deflate level 9, every row filtered by its left
// neighbour; empty when zlib fails.
std::string PngBytes(const Picture &pic);

// Bytes as one zlib stream at a deflate level, as PNG's image data and
// compressed text hold them; empty when zlib fails.
std::string ZlibBytes(const std::string &raw, int level = 9);

// A PNG chunk: its length, type, data and CRC. With PngBytes it makes
// hostile PNGs: chunks put where a test wants them.
std::string PngChunk(const char *type, const std::string &data);

// The file forms; false when the picture or the file cannot be written.
bool WriteBmp(const std::string &path, const Picture &pic);
bool WritePng(const std::string &path, const Picture &pic);

// The fields of a BMP file header and a 40-byte info header, in the order
// hostile pictures vary them; the rest are 0.
struct BmpHeader {
    int32_t w = 0, h = 0;
    int bits = 24, planes = 1;
    uint32_t compression = 0, colours = 0;
    uint32_t offset = 54;      // where the pixel data starts
    uint32_t imageSize = 0;
    int32_t dotsPerMetre = 0;  // both ways
};

// The 54 header bytes, then body; the file size field counts both.
std::string BmpFile(const BmpHeader &head, const std::string &body);

#endif
