/* SDL_image's loaders for the browser build. A PNG is decoded with libpng,
   the decoder SDL_image uses: 16-bit channels cut to 8, small grey depths
   and palettes expanded, and no gamma correction, so the colours that mean
   something in a level's field map arrive exactly as stored. A picture with
   transparency comes out as 32-bit RGBA, every other as 24-bit RGB; the
   game converts both to the screen's format. BMP is SDL's own reader,
   which takes every uncompressed BMP but not run-length encoded ones. */
#include "SDL_image.h"

#include <png.h>
#include <stdlib.h>
#include <string.h>

static void ReadData(png_structp png, png_bytep data, png_size_t length)
{
    SDL_RWops *src = (SDL_RWops *)png_get_io_ptr(png);
    if (SDL_RWread(src, data, 1, (int)length) != (int)length)
        png_error(png, "Read error");
}

SDL_Surface *IMG_LoadPNG_RW(SDL_RWops *src)
{
    SDL_Surface *volatile surface = NULL;
    png_bytep *volatile rows = NULL;
    png_structp png;
    png_infop info = NULL;
    png_uint_32 w, h, y;
    int depth, colour, interlace, alpha;
    Uint32 rmask, gmask, bmask, amask;

    if (!src)
        return NULL;
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    if (png)
        info = png_create_info_struct(png);
    if (!info) {
        IMG_SetError("Couldn't allocate memory for PNG file");
        png_destroy_read_struct(&png, NULL, NULL);
        return NULL;
    }
    if (setjmp(png_jmpbuf(png))) {
        IMG_SetError("Error reading the PNG file.");
        SDL_FreeSurface(surface);
        free(rows);
        png_destroy_read_struct(&png, &info, NULL);
        return NULL;
    }
    png_set_read_fn(png, src, ReadData);
    png_read_info(png, info);
    png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, NULL, NULL);

    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    alpha = png_get_channels(png, info) == 4;

    /* The bytes lie R, G, B (, A) in memory; WebAssembly is little-endian. */
    rmask = 0x000000FF;
    gmask = 0x0000FF00;
    bmask = 0x00FF0000;
    amask = alpha ? 0xFF000000 : 0;
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE, (int)w, (int)h, alpha ? 32 : 24,
                                   rmask, gmask, bmask, amask);
    if (!surface) {
        png_destroy_read_struct(&png, &info, NULL);
        return NULL;
    }
    rows = (png_bytep *)malloc(sizeof(png_bytep) * h);
    if (!rows)
        png_error(png, "Out of memory");
    for (y = 0; y < h; y++)
        rows[y] = (png_bytep)surface->pixels + y * surface->pitch;
    png_read_image(png, rows);
    png_read_end(png, info);
    free(rows);
    png_destroy_read_struct(&png, &info, NULL);
    return surface;
}

SDL_Surface *IMG_LoadBMP_RW(SDL_RWops *src)
{
    return src ? SDL_LoadBMP_RW(src, 0) : NULL;
}

SDL_Surface *IMG_Load_RW(SDL_RWops *src, int freesrc)
{
    static const Uint8 png[4] = { 0x89, 'P', 'N', 'G' };
    Uint8 magic[4];
    SDL_Surface *pic = NULL;
    int start, n;

    if (!src)
        return NULL;
    start = SDL_RWtell(src);
    n = SDL_RWread(src, magic, 1, sizeof(magic));
    SDL_RWseek(src, start, RW_SEEK_SET);
    if (n == 4 && memcmp(magic, png, 4) == 0)
        pic = IMG_LoadPNG_RW(src);
    else if (n >= 2 && magic[0] == 'B' && magic[1] == 'M')
        pic = IMG_LoadBMP_RW(src);
    else
        IMG_SetError("Unsupported image format");
    if (freesrc)
        SDL_RWclose(src);
    return pic;
}

SDL_Surface *IMG_Load(const char *file)
{
    return IMG_Load_RW(SDL_RWFromFile(file, "rb"), 1);
}
