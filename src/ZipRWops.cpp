#include "ZipRWops.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

const char *NotAFile(mode_t mode)
{
    if (S_ISREG(mode))
        return NULL;
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "no regular file";
}

// Opened without waiting for a writer, and looked at before anything is
// read; O_NONBLOCK means nothing to the regular file that is kept.
static voidpf OpenRegular(voidpf opaque, const char *path, int mode)
{
    const char **kind = (const char **)opaque;
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return NULL;
    struct stat st;
    if (fstat(fd, &st) != 0 || (*kind = NotAFile(st.st_mode)) != NULL) {
        close(fd);
        return NULL;
    }
    FILE *f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

unzFile OpenZipFile(const char *path, const char **kind)
{
    zlib_filefunc_def io;
    fill_fopen_filefunc(&io);
    io.zopen_file = OpenRegular;
    io.opaque = kind;
    *kind = NULL;
    return unzOpen2(path, &io);
}

// The stream is nothing but the archive handle: the member being read is the
// archive's current member, and the zip reader keeps its position.
#define ZipOf(stream) ((unzFile)(stream)->hidden.unknown.data1)

SDL_RWops *RWopsFromZip(unzFile archive, const char *name)
{
    if (unzLocateFile(archive, name, 2) < 0)   // 2: ASCII case ignored
        return NULL;
    if (unzOpenCurrentFile(archive) < 0)
        return NULL;
    SDL_RWops *stream = SDL_AllocRW();
    if (!stream) {
        unzCloseCurrentFile(archive);
        return NULL;
    }
    stream->seek = Zip_seek;
    stream->read = Zip_read;
    stream->write = Zip_write;
    stream->close = Zip_close;
    stream->hidden.unknown.data1 = archive;
    return stream;
}

// Counts bytes, not objects. A corrupt member must never reach the picture
// decoder as data: the zip reader reports inflate errors itself, but a CRC
// mismatch only when the member is closed, so the read that delivers the
// last byte closes the member and turns a bad CRC into an error. Once closed
// at its end the member reads as empty until the next rewind reopens it.
int Zip_read(SDL_RWops *stream, void *buffer, int size, int count)
{
    unzFile zip = ZipOf(stream);
    if (size <= 0 || count <= 0)
        return 0;
    int want = count > INT_MAX / size ? INT_MAX : size * count;

    if (unzeof(zip) < 0)   // no member open: it was closed at its end
        return 0;
    int got = unzReadCurrentFile(zip, buffer, (unsigned)want);
    if (got < 0)
        return got;
    if (unzeof(zip) == 1) {
        int err = unzCloseCurrentFile(zip);
        if (err < 0)
            return err;
    }
    return got;
}

// Reads and throws away up to n bytes; the member's end stops it early.
static int ZipSkip(SDL_RWops *stream, int n)
{
    char scratch[1024];
    while (n > 0) {
        int got = Zip_read(stream, scratch, 1, n < (int)sizeof(scratch) ? n : (int)sizeof(scratch));
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        n -= got;
    }
    return 0;
}

// Only forward: an absolute seek rewinds by reopening the member and skips
// from its start. The stream keeps no position, so success answers 0.
int Zip_seek(SDL_RWops *stream, int offset, int whence)
{
    unzFile zip = ZipOf(stream);
    if (whence != SEEK_SET && whence != SEEK_CUR) {
        printf("Error: Zip_seek called!\n");
        printf("Zip_seek: %i %i\n", offset, whence);
        return -1;
    }
    if (offset < 0) {
        printf("Error: Zip_seek cannot go back: %i %i\n", offset, whence);
        return -1;
    }
    if (whence == SEEK_SET) {
        unzCloseCurrentFile(zip);   // the CRC of a partly read member means nothing
        if (unzOpenCurrentFile(zip) < 0)
            return -1;
    }
    return ZipSkip(stream, offset);
}

int Zip_write(SDL_RWops *stream, const void *buffer, int size, int count)
{
    printf("Error: Zip_write called!\n");
    return 0;
}

// The archive stays open for the caller's next stream.
int Zip_close(SDL_RWops *stream)
{
    unzCloseCurrentFile(ZipOf(stream));
    SDL_FreeRW(stream);
    return 0;
}
