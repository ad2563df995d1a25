// What the ARM test programs take of SDL, SDL_image and zlib, for which
// there is no ARM library here. With no image library every picture fails
// to decode, as a broken file would, so the loaders leave empty surfaces.
#include <SDL.h>
#include <SDL_image.h>
#include <stdlib.h>
#include <zlib.h>

// Every decoder SDL_image offers, each finding nothing it can read.
SDL_Surface *IMG_Load(const char *file) { return NULL; }

SDL_Surface *IMG_Load_RW(SDL_RWops *src, int freesrc)
{
    if (src && freesrc)
        SDL_RWclose(src);
    return NULL;
}

SDL_Surface *IMG_LoadTyped_RW(SDL_RWops *src, int freesrc, char *type)
{
    return IMG_Load_RW(src, freesrc);
}

#define NO_FORMAT(f) \
    int IMG_is##f(SDL_RWops *src) { return 0; } \
    SDL_Surface *IMG_Load##f##_RW(SDL_RWops *src) { return NULL; }
NO_FORMAT(ICO) NO_FORMAT(CUR) NO_FORMAT(BMP) NO_FORMAT(GIF) NO_FORMAT(JPG)
NO_FORMAT(LBM) NO_FORMAT(PCX) NO_FORMAT(PNG) NO_FORMAT(PNM) NO_FORMAT(TIF)
NO_FORMAT(XCF) NO_FORMAT(XPM) NO_FORMAT(XV) NO_FORMAT(WEBP)
SDL_Surface *IMG_LoadTGA_RW(SDL_RWops *src) { return NULL; }

// Nothing is ever decoded, so there is never a picture to convert.
SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface) { return NULL; }
void SDL_FreeSurface(SDL_Surface *surface) {}
int SDL_LockSurface(SDL_Surface *surface) { return -1; }
void SDL_UnlockSurface(SDL_Surface *surface) {}

// The member streams are SDL's records, filled in by the game.
SDL_RWops *SDL_AllocRW() { return (SDL_RWops *)calloc(1, sizeof(SDL_RWops)); }
void SDL_FreeRW(SDL_RWops *area) { free(area); }

// No zlib either: image data never inflates, so a PNG is refused before
// the decoder, which is not there, would see it.
extern "C" {
int inflateInit_(z_streamp strm, const char *version, int size) { return Z_MEM_ERROR; }
int inflate(z_streamp strm, int flush) { return Z_STREAM_ERROR; }
int inflateEnd(z_streamp strm) { return Z_OK; }
}

// The console's machine shuts SDL down before it leaves for the menu.
void SDL_Quit() {}
