// A music track through the game's own music stream: opened as a file on
// disk, checked, decoded by libmpg123 or libvorbisfile, downmixed and
// resampled, read to its end in pieces of one size. The input:
//
//   byte 0      bit 0: an Ogg Vorbis track (named .ogg), else MP3;
//               bit 1: make every Ogg page checksum right first, so that
//               changed bytes reach the decoder and not just the page check;
//               bits 2-4: the size of the reads
//   the rest    the file
//
// A track is refused with a reason, or it delivers samples; a read never
// delivers more than asked, and after a short read only empty ones follow.
#include "FuzzGame.h"

#include <SDL.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "MusicStream.h"
#include "kit/Files.h"
#include "kit/Tracks.h"

static char Names[2][64];

static void RemoveTracks()
{
    unlink(Names[0]);
    unlink(Names[1]);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzStart(false);
    // In packs/, which lies in memory where the machine has /dev/shm.
    snprintf(Names[0], sizeof(Names[0]), "packs/music%d.mp3", (int)getpid());
    snprintf(Names[1], sizeof(Names[1]), "packs/music%d.ogg", (int)getpid());
    atexit(RemoveTracks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int Reads[8] = { 1024, 1, 7, 100, 333, 2048, 4096, 17 };
    // A minute and a half at the mixer's rate: more than any input here
    // could hold at a sane rate, and bounded for one that is not.
    static const long MaxSamples = 2000000;
    if (size < 1)
        return 0;
    int flags = data[0], ogg = flags & 1;
    std::string bytes((const char *)data + 1, size - 1);
    if (ogg && (flags & 2))
        OggFixChecksums(bytes);
    const char *path = Names[ogg];
    if (!WriteFile(path, bytes))
        FuzzFail("writing the track");

    SDL_ClearError();
    TMusicStream *m = MusicLoad(path);
    if (!m) {
        if (!*SDL_GetError())
            FuzzFail("a track was refused without a reason");
        return 0;
    }
    static int16_t buf[4096 + 16];
    int n = Reads[(flags >> 2) & 7];
    long total = 0;
    int got;
    do {
        buf[n] = 0x5A5A;
        got = MusicRead(m, buf, n);
        if (got < 0 || got > n || buf[n] != 0x5A5A)
            FuzzFail("a read delivered more than asked");
        total += got;
    } while (got == n && total < MaxSamples);
    if (got < n && MusicRead(m, buf, n) != 0)
        FuzzFail("a read after the end delivered samples");
    MusicFree(m);
    return 0;
}
