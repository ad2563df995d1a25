// One member of an open zip archive as an SDL stream, inflated on the fly.
#ifndef ZIPRWOPS_H
#define ZIPRWOPS_H

#include <SDL.h>
#include <unzip.h>

SDL_RWops *RWopsFromZip(unzFile archive, const char *name);
int Zip_read(SDL_RWops *stream, void *buffer, int size, int count);
int Zip_seek(SDL_RWops *stream, int offset, int whence);
int Zip_write(SDL_RWops *stream, const void *buffer, int size, int count);
int Zip_close(SDL_RWops *stream);

#endif
