// One member of an open zip archive as an SDL stream, inflated on the fly.
#ifndef ZIPRWOPS_H
#define ZIPRWOPS_H

#include <SDL.h>
#include <sys/types.h>
#include <unzip.h>

// Opens the archive at path, but only a regular file or a link to one: a
// FIFO would block the reader for ever, a device or a folder would feed it
// nonsense. NULL when it does not open; *kind then says what lies at path
// when that is why (as NotAFile does), or is NULL.
unzFile OpenZipFile(const char *path, const char **kind);
// What a file of this mode is ("a FIFO", "a device", "a folder", ...), or
// NULL for a regular file.
const char *NotAFile(mode_t mode);

SDL_RWops *RWopsFromZip(unzFile archive, const char *name);
int Zip_read(SDL_RWops *stream, void *buffer, int size, int count);
int Zip_seek(SDL_RWops *stream, int offset, int whence);
int Zip_write(SDL_RWops *stream, const void *buffer, int size, int count);
int Zip_close(SDL_RWops *stream);

#endif
