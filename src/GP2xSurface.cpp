#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Platform.h"

#include <SDL_image.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static inline int Min(int a, int b) { return a < b ? a : b; }
static inline int Max(int a, int b) { return a > b ? a : b; }

const DisplayBackend *Backend;

void InitGP2xSurface()
{
    Backend = GameBackend;
    Backend->Init();
}

void DestroyGP2xSurface()
{
    Backend->Destroy();
}

Surface::Surface()
{
    Width = SCREEN_W;
    Height = SCREEN_H;
    Pixels = (uint16_t *)(UpperMem + BACKBUFFER_OFFSET);
    PhysAddr = BACKBUFFER_PHYS;
}

void Surface::MakeEmpty()
{
    Width = Height = 0;
    Pixels = NULL;
    PhysAddr = 0;
}

Surface::Surface(int w, int h)
{
    Width = (w + 3) & ~3;
    Height = h;
    Pixels = (uint16_t *)UpperMalloc((uint32_t)Width * h * 2, &PhysAddr);
    // Without memory the surface is empty, so nothing ever reads through it.
    if (!Pixels)
        MakeEmpty();
}

// Copies a decoded picture in the display format into upper memory, row by
// row; the 0..3 padding columns on the right stay black.
void Surface::FromSDL(SDL_Surface *pic)
{
    SDL_Surface *conv = SDL_DisplayFormat(pic);
    SDL_FreeSurface(pic);
    if (!conv) {
        MakeEmpty();
        return;
    }
    Width = (conv->w + 3) & ~3;
    Height = conv->h;
    Pixels = (uint16_t *)UpperMalloc((uint32_t)Width * Height * 2, &PhysAddr);
    if (!Pixels) {
        MakeEmpty();
        SDL_FreeSurface(conv);
        return;
    }
    SDL_LockSurface(conv);
    for (int y = 0; y < Height; y++)
        memcpy(Pixels + y * Width, (uint8_t *)conv->pixels + y * conv->pitch, conv->w * 2);
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
}

Surface::Surface(const char *path)
{
    SDL_Surface *pic = IMG_Load(path);
    if (!pic) {
        printf("Failed to load: %s\n", path);
        MakeEmpty();
        return;
    }
    FromSDL(pic);
}

// Pack pictures come from strangers. Only the two formats packs use are
// decoded, and only once their header promises a picture that upper memory
// could hold (PICTURE_MAX_*), so a hostile header costs neither memory nor
// time.

static uint32_t Get16(const uint8_t *p) { return p[0] | p[1] << 8; }
static uint32_t Get32(const uint8_t *p) { return Get16(p) | Get16(p + 2) << 16; }
static uint32_t Get32BE(const uint8_t *p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

static int PictureFits(int64_t w, int64_t h)
{
    if (w <= 0 || h <= 0 || w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE)
        return 0;
    return ((w + 3) & ~3) * h * 2 <= PICTURE_MAX_BYTES;
}

static int BmpHeaderSound(const uint8_t *b, int n)
{
    if (n < 26)
        return 0;
    uint32_t offset = Get32(b + 10), info = Get32(b + 14);
    int64_t w, h;
    uint32_t planes, bits, compression = 0, colours = 0;
    if (info == 12) {
        w = Get16(b + 18);
        h = Get16(b + 20);
        planes = Get16(b + 22);
        bits = Get16(b + 24);
    } else if (info >= 40 && info <= 124 && n >= 54) {
        w = (int32_t)Get32(b + 18);
        h = (int32_t)Get32(b + 22);
        if (h < 0)
            h = -h;   // top-down rows
        planes = Get16(b + 26);
        bits = Get16(b + 28);
        compression = Get32(b + 30);
        colours = Get32(b + 46);
    } else {
        return 0;
    }
    if (planes != 1 || !PictureFits(w, h))
        return 0;
    switch (bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return 0;
    }
    switch (compression) {
    case 0: break;
    case 1: if (bits != 8) return 0; break;
    case 2: if (bits != 4) return 0; break;
    case 3: if (bits != 16 && bits != 32) return 0; break;
    default: return 0;
    }
    // Up to 8 bits a pixel the picture needs a palette, which lies between
    // the headers and the pixel data.
    if (bits <= 8) {
        uint32_t need = colours ? colours : 1u << bits;
        if (need > 1u << bits || offset < 14 + info + need * (info == 12 ? 3 : 4))
            return 0;
    }
    return offset >= 14 + info;
}

// SDL_image's PNG reader never looks at what a read returned, so a chunk
// that claims more bytes than the picture holds has libpng grind through
// stale buffers for seconds. The chunks are walked first, by reading them:
// each must be there whole, the walk must reach IEND, and the whole file
// must stay under a size that no picture upper memory can hold needs
// (PNG_MAX_BYTES).

static int ReadAway(SDL_RWops *rw, uint32_t n)
{
    uint8_t scratch[4096];
    while (n > 0) {
        int want = n < sizeof(scratch) ? (int)n : (int)sizeof(scratch);
        int got = SDL_RWread(rw, scratch, 1, want);
        if (got <= 0)
            return 0;
        n -= (uint32_t)got;
    }
    return 1;
}

static int PngChunksWhole(SDL_RWops *rw)
{
    uint32_t total = 8;
    if (!ReadAway(rw, 8))   // the signature
        return 0;
    for (;;) {
        uint8_t h[8];
        if (SDL_RWread(rw, h, 1, 8) != 8)
            return 0;
        uint32_t len = Get32BE(h);
        if (len > PNG_MAX_BYTES || total + len + 12 > PNG_MAX_BYTES)
            return 0;
        total += len + 12;
        if (!ReadAway(rw, len + 4))   // the data and its CRC
            return 0;
        if (memcmp(h + 4, "IEND", 4) == 0)
            return 1;
    }
}

static SDL_Surface *LoadPackPicture(SDL_RWops *rw)
{
    static const uint8_t png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    uint8_t head[64];
    int start = SDL_RWtell(rw);
    if (start < 0)
        return NULL;
    int n = SDL_RWread(rw, head, 1, sizeof(head));
    if (n <= 0 || SDL_RWseek(rw, start, SEEK_SET) < 0)
        return NULL;
    if (n >= 24 && memcmp(head, png, 8) == 0 && memcmp(head + 12, "IHDR", 4) == 0) {
        if (!PictureFits(Get32BE(head + 16), Get32BE(head + 20)))
            return NULL;
        if (!PngChunksWhole(rw) || SDL_RWseek(rw, start, SEEK_SET) < 0)
            return NULL;
        return IMG_LoadPNG_RW(rw);
    }
    if (n >= 2 && head[0] == 'B' && head[1] == 'M') {
        if (!BmpHeaderSound(head, n))
            return NULL;
        return IMG_LoadBMP_RW(rw);
    }
    return NULL;
}

Surface::Surface(SDL_RWops *stream, int quiet)
{
    SDL_Surface *pic = LoadPackPicture(stream);
    SDL_RWclose(stream);
    if (!pic) {
        if (!quiet)
            printf("Failed to load from RWops\n");
        MakeEmpty();
        return;
    }
    FromSDL(pic);
}

Surface::~Surface()
{
    if (PhysAddr != BACKBUFFER_PHYS)
        UpperFree(Pixels);
}

// Bresenham; a line with an end off the surface is refused whole.
void Surface::DrawLine(TVector a, TVector b, int colour)
{
    if (a.X < 0 || a.Y < 0 || a.X >= Width || a.Y >= Height ||
        b.X < 0 || b.Y < 0 || b.X >= Width || b.Y >= Height)
        return;
    int steep = abs(b.Y - a.Y) > abs(b.X - a.X);
    if (steep) {
        a = TVector(a.Y, a.X);
        b = TVector(b.Y, b.X);
    }
    if (a.X > b.X) {
        TVector t = a; a = b; b = t;
    }
    int dx = b.X - a.X, dy = abs(b.Y - a.Y);
    int ystep = b.Y > a.Y ? 1 : -1;
    int err = 0, y = a.Y;
    uint16_t c = (uint16_t)colour;
    for (int x = a.X; x <= b.X; x++) {
        if (steep)
            Pixels[x * Width + y] = c;
        else
            Pixels[y * Width + x] = c;
        err += dy;
        if (2 * err >= dx) {
            y += ystep;
            err -= dx;
        }
    }
}

// Orders and clips a box to the surface; 0 when nothing of it is left.
static int ClipBox(const Surface *s, TVector a, TVector b, int *x1, int *y1, int *x2, int *y2)
{
    *x1 = Min(a.X, b.X); *x2 = Max(a.X, b.X);
    *y1 = Min(a.Y, b.Y); *y2 = Max(a.Y, b.Y);
    if (*x2 < 0 || *y2 < 0 || *x1 >= s->Width || *y1 >= s->Height)
        return 0;
    *x1 = Max(*x1, 0); *y1 = Max(*y1, 0);
    *x2 = Min(*x2, s->Width - 1); *y2 = Min(*y2, s->Height - 1);
    return 1;
}

void Surface::DrawBox(TVector a, TVector b, int colour)
{
    int x1, y1, x2, y2;
    if (ClipBox(this, a, b, &x1, &y1, &x2, &y2))
        Backend->Fill(this, x1, y1, x2, y2, colour & 0xFFFF);
}

void Surface::Fill(int colour)
{
    DrawBox(TVector(0, 0), TVector(Width, Height), colour);
}

void Surface::DrawFatLine(TVector a, TVector b, int widthA, int widthB, int colour)
{
    int steep = abs(b.Y - a.Y) > abs(b.X - a.X);
    if (steep) {
        a = TVector(a.Y, a.X);
        b = TVector(b.Y, b.X);
    }
    if (a.X > b.X) {
        TVector t = a; a = b; b = t;
        int w = widthA; widthA = widthB; widthB = w;
    }
    int dx = b.X - a.X, dy = abs(b.Y - a.Y);
    int ystep = b.Y > a.Y ? 1 : -1;
    int err = 0, y = a.Y;
    int w = widthA, dw = abs(widthA - widthB), acc = 0;
    for (int x = a.X; x <= b.X; x++) {
        TVector p = steep ? TVector(y, x) : TVector(x, y);
        int r = abs(w);
        DrawBox(TVector(p.X - r, p.Y - r), TVector(p.X + r, p.Y + r), colour);
        err += dy;
        if (2 * err >= dx) {
            y += ystep;
            err -= dx;
        }
        acc += dw;
        if (acc >= dx) {
            acc -= dx;
            w += widthA < widthB ? 1 : -1;
        }
    }
}

void Surface::Draw(TVector src, TVector size, TVector dst, Surface *target)
{
    Surface screen;
    Surface *t = target ? target : &screen;

    if (src.X < 0) { size.X += src.X; dst.X -= src.X; src.X = 0; }
    if (dst.X < 0) { size.X += dst.X; src.X -= dst.X; dst.X = 0; }
    if (src.X + size.X > Width) size.X = Width - src.X;
    if (dst.X + size.X > t->Width) size.X = t->Width - dst.X;
    if (size.X <= 0) return;

    if (src.Y < 0) { size.Y += src.Y; dst.Y -= src.Y; src.Y = 0; }
    if (dst.Y < 0) { size.Y += dst.Y; src.Y -= dst.Y; dst.Y = 0; }
    if (src.Y + size.Y > Height) size.Y = Height - src.Y;
    if (dst.Y + size.Y > t->Height) size.Y = t->Height - dst.Y;
    if (size.Y <= 0) return;

    Backend->Copy(this, src.X, src.Y, size.X, size.Y, t, dst.X, dst.Y);
}

void Surface::DrawTiled(TVector src, TVector size, TVector dst, Surface *target)
{
    int sx = src.X, w = size.X, dx = dst.X;
    // An empty surface would never step forward.
    if (Width <= 0 || Height <= 0)
        return;
    while (size.Y > 0) {
        src.X = sx; size.X = w; dst.X = dx;
        while (size.X > 0) {
            Draw(src, size, dst, target);
            int step = Width - src.X;
            size.X -= step;
            dst.X += step;
            src.X = 0;
        }
        int step = Height - src.Y;
        size.Y -= step;
        dst.Y += step;
        src.Y = 0;
    }
}

void Surface::Flip() { Backend->Flip(); }
void Surface::WaitForBlitFinish() { Backend->Wait(); }
void Surface::Flush() { Backend->Flush(this); }
