#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Platform.h"

#include <SDL_image.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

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

// A row of n pixels of three bytes, red, green and blue at bytes r, g and b,
// to RGB565: each channel cut to its top bits, as SDL's conversion cuts
// them.
static inline void Row24(uint16_t *o, const uint8_t *p, int n, int r, int g, int b)
{
    for (int x = 0; x < n; x++, p += 3)
        o[x] = (uint16_t)((p[r] >> 3) << 11 | (p[g] >> 2) << 5 | p[b] >> 3);
}

// A picture of three bytes a pixel (the packs' BMPs and PNGs) straight into
// RGB565, the display format of the game's 16-bit mode, where SDL would go a
// pixel at a time through its general blitter. 0 when the picture is of
// another kind.
static int Convert24(SDL_Surface *pic, uint16_t *out, int outPitch)
{
    const SDL_PixelFormat *f = pic->format;
    if (f->BytesPerPixel != 3 || f->Rloss || f->Gloss || f->Bloss || (f->Rshift | f->Gshift | f->Bshift) & 7)
        return 0;
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    const int r = 2 - f->Rshift / 8, g = 2 - f->Gshift / 8, b = 2 - f->Bshift / 8;
#else
    const int r = f->Rshift / 8, g = f->Gshift / 8, b = f->Bshift / 8;
#endif
    SDL_LockSurface(pic);
    for (int y = 0; y < pic->h; y++) {
        const uint8_t *p = (const uint8_t *)pic->pixels + y * pic->pitch;
        uint16_t *o = out + y * outPitch;
        // The two orders pictures come in (BMP's, PNG's) with fixed offsets,
        // which the compiler makes a tight loop of.
        if (r == 2 && g == 1 && b == 0)
            Row24(o, p, pic->w, 2, 1, 0);
        else if (r == 0 && g == 1 && b == 2)
            Row24(o, p, pic->w, 0, 1, 2);
        else
            Row24(o, p, pic->w, r, g, b);
    }
    SDL_UnlockSurface(pic);
    return 1;
}

// Converts a decoded picture to the display format into upper memory, row
// by row; the 0..3 padding columns on the right stay black.
void Surface::FromSDL(SDL_Surface *pic)
{
    Width = (pic->w + 3) & ~3;
    Height = pic->h;
    Pixels = (uint16_t *)UpperMalloc((uint32_t)Width * Height * 2, &PhysAddr);
    if (!Pixels) {
        MakeEmpty();
        SDL_FreeSurface(pic);
        return;
    }
    if (Convert24(pic, Pixels, Width)) {
        SDL_FreeSurface(pic);
        return;
    }
    SDL_Surface *conv = SDL_DisplayFormat(pic);
    SDL_FreeSurface(pic);
    if (!conv) {
        UpperFree(Pixels);
        MakeEmpty();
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
// decoded, BMP and PNG, and only once their headers promise a picture that
// upper memory can hold (PICTURE_MAX_BYTES). The decoder then reads them
// through a window that hands it no more than such a picture needs: the
// pixel data of a BMP, the chunks of a PNG that make its pixels. So what a
// hostile file holds beyond its picture costs neither memory nor time.

int PictureProblem;

static uint32_t Get16(const uint8_t *p) { return p[0] | p[1] << 8; }
static uint32_t Get32(const uint8_t *p) { return Get16(p) | Get16(p + 2) << 16; }
static uint32_t Get32BE(const uint8_t *p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

static int PictureFits(int64_t w, int64_t h)
{
    if (w <= 0 || h <= 0 || w > PICTURE_MAX_BYTES || h > PICTURE_MAX_BYTES)
        return 0;
    return ((w + 3) & ~3) * h * 2 <= PICTURE_MAX_BYTES;
}

// Fails the picture for why; always NULL.
static SDL_Surface *Refuse(int why)
{
    PictureProblem = why;
    return NULL;
}

/*
** The window: a stream over the source that ends Limit bytes after where
** it began and remembers whether the source ran dry before that. Reads
** answer whole objects, as SDL's own streams do; seeks go forward only, as
** far as the window reaches.
*/

struct Window {
    SDL_RWops *Source;
    int Start;        // the source's position where the window begins
    int Pos, Limit;
    int Dry;
    // PNG only: its colour type, the chunk bytes still to pass on, and the
    // chunk header waiting to be handed out before them.
    int Png, ColourType, Passing, HeadLeft, Done;
    uint8_t Head[8];
};

static int ReadSource(Window *w, uint8_t *p, int n)
{
    int got = 0;
    while (got < n) {
        int r = SDL_RWread(w->Source, p + got, 1, n - got);
        if (r <= 0) {
            w->Dry = 1;
            break;
        }
        got += r;
    }
    return got;
}

static int SkipSource(Window *w, uint32_t n)
{
    uint8_t scratch[4096];
    while (n > 0) {
        int want = n < sizeof(scratch) ? (int)n : (int)sizeof(scratch);
        if (ReadSource(w, scratch, want) != want)
            return 0;
        n -= (uint32_t)want;
    }
    return 1;
}

// The critical chunks, and the one ancillary chunk SDL_image takes pixels
// from: a colour key or alpha for a palette or RGB picture (it makes
// garbage of a grey picture's, and the game draws no alpha). Every other
// chunk is dropped.
static int PngKept(const uint8_t *type, int colourType)
{
    static const char *const kept[] = { "IHDR", "PLTE", "IDAT", "IEND" };
    for (int i = 0; i < 4; i++)
        if (memcmp(type, kept[i], 4) == 0)
            return 1;
    return memcmp(type, "tRNS", 4) == 0 && (colourType == 2 || colourType == 3);
}

// The next bytes a PNG's decoder is given: the signature, then the kept
// chunks whole, up to IEND.
static int ReadPng(Window *w, uint8_t *p, int n)
{
    int got = 0;
    while (got < n) {
        if (w->HeadLeft > 0) {
            int k = Min(w->HeadLeft, n - got);
            memcpy(p + got, w->Head + 8 - w->HeadLeft, k);
            w->HeadLeft -= k;
            got += k;
        } else if (w->Passing > 0) {
            int k = ReadSource(w, p + got, Min(w->Passing, n - got));
            w->Passing -= k;
            got += k;
            if (w->Dry)
                break;
        } else if (w->Done || ReadSource(w, w->Head, 8) != 8) {
            break;
        } else {
            uint32_t len = Get32BE(w->Head);
            if (len > PNG_MAX_BYTES) {
                w->Dry = 1;
                break;
            }
            if (PngKept(w->Head + 4, w->ColourType)) {
                w->HeadLeft = 8;
                w->Passing = (int)len + 4;   // the data and its CRC
                w->Done = memcmp(w->Head + 4, "IEND", 4) == 0;
            } else if (!SkipSource(w, len + 4)) {
                break;
            }
        }
    }
    return got;
}

static int WindowRead(SDL_RWops *rw, void *ptr, int size, int maxnum)
{
    Window *w = (Window *)rw->hidden.unknown.data1;
    if (size <= 0 || maxnum <= 0)
        return 0;
    int room = (w->Limit - w->Pos) / size;
    int n = (maxnum < room ? maxnum : room) * size;
    int got = w->Png ? ReadPng(w, (uint8_t *)ptr, n) : ReadSource(w, (uint8_t *)ptr, n);
    w->Pos += got;
    return got / size;
}

// A seek back starts the source again from where the window began.
static int WindowSeek(SDL_RWops *rw, int offset, int whence)
{
    Window *w = (Window *)rw->hidden.unknown.data1;
    int to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? w->Pos + offset : -1;
    if (to < 0 || to > w->Limit || (w->Png && to != w->Pos))
        return -1;
    if (to < w->Pos) {
        if (SDL_RWseek(w->Source, w->Start, SEEK_SET) < 0)
            return -1;
        w->Pos = 0;
    }
    if (!SkipSource(w, (uint32_t)(to - w->Pos)))
        return -1;
    w->Pos = to;
    return to;
}

static int WindowWrite(SDL_RWops *rw, const void *ptr, int size, int num)
{
    return -1;
}

static int WindowClose(SDL_RWops *rw)
{
    SDL_FreeRW(rw);
    return 0;
}

// Decodes the picture at start, the source's position, through a window of
// limit bytes, as a BMP (png 0) or as a PNG of colour type png - 1; NULL when the decoder fails, or when whole is set and the
// source ends inside the window.
static SDL_Surface *DecodeThrough(SDL_RWops *source, int start, int limit, int png, int whole)
{
    Window w = {};
    w.Source = source;
    w.Start = start;
    w.Limit = limit;
    w.Png = png > 0;
    w.ColourType = png - 1;
    w.Passing = png ? 8 : 0;   // the signature
    SDL_RWops *rw = SDL_AllocRW();
    if (!rw)
        return Refuse(PICTURE_UNSOUND);
    rw->read = WindowRead;
    rw->seek = WindowSeek;
    rw->write = WindowWrite;
    rw->close = WindowClose;
    rw->hidden.unknown.data1 = &w;
    SDL_Surface *pic = png ? IMG_LoadPNG_RW(rw) : IMG_LoadBMP_RW(rw);
    SDL_RWclose(rw);
    if (pic && w.Dry && whole) {
        SDL_FreeSurface(pic);
        pic = NULL;
    }
    return pic ? pic : Refuse(PICTURE_UNSOUND);
}

/*
** BMP: the headers must describe a picture SDL_image draws and upper
** memory holds; the pixel data must start right after the headers, the bit
** masks and the palette (writers may leave BMP_MAX_GAP bytes between) and
** lie within the member.
*/

static SDL_Surface *LoadBmp(SDL_RWops *rw, int start, const uint8_t *b, int n)
{
    if (n < 26)
        return Refuse(PICTURE_UNSOUND);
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
        return Refuse(PICTURE_UNSOUND);
    }
    if (planes != 1)
        return Refuse(PICTURE_UNSOUND);
    if (!PictureFits(w, h))
        return Refuse(PICTURE_TOO_LARGE);
    switch (bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Refuse(PICTURE_UNSOUND);
    }
    switch (compression) {
    case 0: break;
    case 1: if (bits != 8) return Refuse(PICTURE_UNSOUND); break;
    case 2: if (bits != 4) return Refuse(PICTURE_UNSOUND); break;
    case 3: if (bits != 16 && bits != 32) return Refuse(PICTURE_UNSOUND); break;
    default: return Refuse(PICTURE_UNSOUND);
    }
    // Up to 8 bits a pixel the picture needs a palette, which lies between
    // the headers and the pixel data; bit fields may put three or four masks
    // there.
    uint32_t first = 14 + info, extra = compression == 3 ? 16 : 0;
    if (bits <= 8) {
        uint32_t need = colours ? colours : 1u << bits;
        if (need > 1u << bits)
            return Refuse(PICTURE_UNSOUND);
        first += need * (info == 12 ? 3 : 4);
    }
    if (offset < first || offset > first + extra + BMP_MAX_GAP)
        return Refuse(PICTURE_UNSOUND);
    // Rows are padded to 4 bytes and must all be there. Run-length data
    // takes at most 2 bytes a pixel (runs of one), an end-of-line mark a row
    // and the end mark; SDL_image reads on past its end where it has none.
    int rle = compression == 1 || compression == 2;
    int64_t data = rle ? 2 * w * h + 2 * h + 2 : (w * bits + 31) / 32 * 4 * h;
    if (offset + data > INT_MAX)
        return Refuse(PICTURE_TOO_LARGE);
    return DecodeThrough(rw, start, (int)(offset + data), 0, !rle);
}

/*
** PNG: walked first, chunk by chunk, by reading it: IHDR must describe a
** picture upper memory holds, every chunk must be there whole, the walk
** must reach IEND, and the file must stay under PNG_MAX_BYTES. The image
** data is inflated on the way and may not come to more than the picture's
** rows need (SDL_image's reader ignores short reads, and libpng inflates
** whatever follows the rows). Then the decoder reads the file again through
** a window that passes on only the chunks the pixels need, so text,
** profile and other ancillary chunks, which libpng would inflate or keep,
** never reach it.
*/

// The bytes of filtered rows that IHDR's picture inflates to; 0 when IHDR
// describes no picture that PNG allows.
static uint64_t PngRowBytes(const uint8_t *ihdr)
{
    uint32_t w = Get32BE(ihdr), h = Get32BE(ihdr + 4);
    int depth = ihdr[8], type = ihdr[9], interlace = ihdr[12];
    int channels;
    switch (type) {
    case 0: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return 0; break;
    case 3: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return 0; break;
    case 2: channels = 3; if (depth != 8 && depth != 16) return 0; break;
    case 4: channels = 2; if (depth != 8 && depth != 16) return 0; break;
    case 6: channels = 4; if (depth != 8 && depth != 16) return 0; break;
    default: return 0;
    }
    if (ihdr[10] != 0 || ihdr[11] != 0 || interlace > 1)
        return 0;
    // A row is a filter byte and the row's samples; each pass of Adam7 is a
    // picture of its own.
    static const uint8_t x0[7] = { 0, 4, 0, 2, 0, 1, 0 }, dx[7] = { 8, 8, 4, 4, 2, 2, 1 };
    static const uint8_t y0[7] = { 0, 0, 4, 0, 2, 0, 1 }, dy[7] = { 8, 8, 8, 4, 4, 2, 2 };
    uint64_t bits = (uint64_t)depth * channels, total = 0;
    if (!interlace)
        return h * (1 + (w * bits + 7) / 8);
    for (int p = 0; p < 7; p++) {
        uint64_t pw = (w + dx[p] - 1 - x0[p]) / dx[p], ph = (h + dy[p] - 1 - y0[p]) / dy[p];
        if (pw > 0 && ph > 0)
            total += ph * (1 + (pw * bits + 7) / 8);
    }
    return total;
}

static int PngWalk(SDL_RWops *rw, int *colourType)
{
    Window w = {};
    w.Source = rw;
    uint8_t sig[8], h[8], ihdr[13];
    if (ReadSource(&w, sig, 8) != 8 || ReadSource(&w, h, 8) != 8 || Get32BE(h) != 13 ||
        memcmp(h + 4, "IHDR", 4) != 0 || ReadSource(&w, ihdr, 13) != 13 || !SkipSource(&w, 4))
        return PICTURE_UNSOUND;
    if (!PictureFits(Get32BE(ihdr), Get32BE(ihdr + 4)))
        return PICTURE_TOO_LARGE;
    uint64_t need = PngRowBytes(ihdr);
    if (need == 0)
        return PICTURE_UNSOUND;
    *colourType = ihdr[9];

    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return PICTURE_UNSOUND;
    int result = PICTURE_UNSOUND, ended = 0;
    uint32_t total = 8 + 25;
    uint8_t in[4096], out[16384];
    for (;;) {
        if (ReadSource(&w, h, 8) != 8)
            break;
        uint32_t len = Get32BE(h);
        if (len > PNG_MAX_BYTES || total + len + 12 > PNG_MAX_BYTES)
            break;
        total += len + 12;
        if (memcmp(h + 4, "IEND", 4) == 0) {
            if (SkipSource(&w, len + 4))
                result = PICTURE_OK;
            break;
        }
        // An unknown critical chunk: libpng refuses the picture too.
        if (!PngKept(h + 4, *colourType) && !(h[4] & 0x20))
            break;
        if (memcmp(h + 4, "IDAT", 4) != 0) {
            if (!SkipSource(&w, len + 4))
                break;
            continue;
        }
        int bad = 0;
        while (len > 0 && !bad) {
            int k = ReadSource(&w, in, (int)Min((int)len, (int)sizeof(in)));
            if (k <= 0) {
                bad = 1;
                break;
            }
            len -= (uint32_t)k;
            // Once the stream has ended, libpng reads on without inflating.
            z.next_in = in;
            z.avail_in = (uInt)k;
            while (z.avail_in > 0 && !ended) {
                z.next_out = out;
                z.avail_out = sizeof(out);
                int err = inflate(&z, Z_NO_FLUSH);
                if (z.total_out > need || (err != Z_OK && err != Z_STREAM_END && err != Z_BUF_ERROR)) {
                    bad = 1;
                    break;
                }
                ended = err == Z_STREAM_END;
                if (err == Z_BUF_ERROR)
                    break;
            }
        }
        if (bad || !SkipSource(&w, 4))
            break;
    }
    inflateEnd(&z);
    return result;
}

static SDL_Surface *LoadPng(SDL_RWops *rw, int start)
{
    int type, why = PngWalk(rw, &type);
    if (why != PICTURE_OK)
        return Refuse(why);
    if (SDL_RWseek(rw, start, SEEK_SET) < 0)
        return Refuse(PICTURE_UNSOUND);
    return DecodeThrough(rw, start, INT_MAX, 1 + type, 1);
}

SDL_Surface *LoadPackPicture(SDL_RWops *rw)
{
    static const uint8_t png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    uint8_t head[64];
    PictureProblem = PICTURE_OK;
    int start = SDL_RWtell(rw);
    if (start < 0)
        return Refuse(PICTURE_UNSOUND);
    int n = SDL_RWread(rw, head, 1, sizeof(head));
    if (n <= 0 || SDL_RWseek(rw, start, SEEK_SET) < 0)
        return Refuse(PICTURE_NOT_BMP_OR_PNG);
    if (n >= 8 && memcmp(head, png, 8) == 0)
        return LoadPng(rw, start);
    if (n >= 2 && head[0] == 'B' && head[1] == 'M')
        return LoadBmp(rw, start, head, n);
    return Refuse(PICTURE_NOT_BMP_OR_PNG);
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
