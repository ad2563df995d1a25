/* The part of SDL_image 1.2 the game uses, for the browser build, where
   SDL_image itself is not built: IMG_web.c reads PNG with libpng as
   SDL_image does, and BMP with SDL's own reader. */
#ifndef _SDL_IMAGE_H
#define _SDL_IMAGE_H

#include "SDL.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A PNG or a BMP, told apart by its first bytes; the stream is closed when
   freesrc is set. */
SDL_Surface *IMG_Load_RW(SDL_RWops *src, int freesrc);
SDL_Surface *IMG_Load(const char *file);
SDL_Surface *IMG_LoadPNG_RW(SDL_RWops *src);
SDL_Surface *IMG_LoadBMP_RW(SDL_RWops *src);

#define IMG_SetError SDL_SetError
#define IMG_GetError SDL_GetError

#ifdef __cplusplus
}
#endif

#endif
