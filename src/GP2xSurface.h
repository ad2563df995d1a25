// Surfaces: 16-bit RGB565 pixel rectangles in upper memory, drawn on by the
// CPU (pixels, lines) and by the blitter (copies, fills, the flip).
#ifndef GP2XSURFACE_H
#define GP2XSURFACE_H

#include <SDL.h>
#include <stdint.h>

#include "Config.h"
#include "GP2xUpperMemory.h"
#include "Vector.h"

// The colour key: a copy leaves the target alone where the source holds
// it, and a field map marks free space with it. Magenta (0xFF00FF).
#define COLOUR_KEY 0xF81F

class Surface {
public:
    int32_t Width;      // also the row pitch in pixels
    int32_t Height;
    uint16_t *Pixels;
    uint32_t PhysAddr;

    Surface();                      // the back buffer
    Surface(int w, int h);          // blank, black
    Surface(const char *path);      // a picture file
    // A picture stream, always closed; quiet: no line when it fails.
    Surface(SDL_RWops *stream, int quiet = 0);
    ~Surface();

    int GetWidth() const { return Width; }
    int GetHeight() const { return Height; }
    int GetPixel(TVector p) const { return Pixels[p.Y * Width + p.X]; }
    void SetPixel(TVector p, int colour) { Pixels[p.Y * Width + p.X] = (uint16_t)colour; }

    void DrawLine(TVector a, TVector b, int colour);
    void DrawBox(TVector a, TVector b, int colour);
    void Fill(int colour);
    void DrawFatLine(TVector a, TVector b, int widthA, int widthB, int colour);
    void Draw(TVector src, TVector size, TVector dst, Surface *target);
    void DrawTiled(TVector src, TVector size, TVector dst, Surface *target);
    void Flip();
    void WaitForBlitFinish();
    void Flush();

private:
    Surface(const Surface &);
    Surface &operator=(const Surface &);
    void FromSDL(SDL_Surface *pic);
    void MakeEmpty();
};

// A pack's picture decoded as the stream constructor decodes it: BMP or PNG
// only, and only what upper memory can hold. The stream is left open; NULL
// when the picture is refused, and PictureProblem then says why.
SDL_Surface *LoadPackPicture(SDL_RWops *rw);
enum { PICTURE_OK, PICTURE_NOT_BMP_OR_PNG, PICTURE_TOO_LARGE, PICTURE_UNSOUND };
extern int PictureProblem;

// The build's display backend (GameBackend of Platform.h), put in use and
// started; and stopped.
void InitGP2xSurface();
void DestroyGP2xSurface();

#endif
