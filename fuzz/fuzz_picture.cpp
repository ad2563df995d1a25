// Picture bytes through the stream loader: the header checks, SDL_image's
// BMP or PNG decoder and the conversion to the display format. The first
// byte picks the stream: odd values read the picture as a member of a pack
// (stored, or deflated when bit 1 is set too), even values from memory.
// A loaded surface is drawn once and must fit the run it was given.
#include "FuzzGame.h"

#include <SDL.h>
#include <unzip.h>

#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "ZipRWops.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzStart(false);
    return 0;
}

static void Check(Surface *s)
{
    if (!s->Pixels) {
        if (s->Width != 0 || s->Height != 0)
            FuzzFail("an empty surface with a size");
        return;
    }
    if (s->Width <= 0 || s->Height <= 0 || s->Width % 4 != 0)
        FuzzFail("a loaded surface with a bad size");
    size_t off = (uint8_t *)s->Pixels - UpperMem;
    if (off % UPPER_BLOCK != 0 || s->PhysAddr != UPPER_PHYS + off)
        FuzzFail("a loaded surface off its run");
    if ((size_t)TakenSize[off / UPPER_BLOCK] * UPPER_BLOCK < (size_t)s->Width * s->Height * 2)
        FuzzFail("a loaded surface larger than its run");
    s->Draw(TVector(0, 0), TVector(320, 240), TVector(0, 0), NULL);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int mode = data[0];
    std::string pic((const char *)data + 1, size - 1);

    if (mode & 1) {
        std::string path = std::string("packs/") + FuzzPackName(0);
        if (!WriteZip(path, { { "pic.bmp", pic, (mode & 2) != 0, 6 } }))
            FuzzFail("writing the pack");
        unzFile zip = unzOpen(path.c_str());
        if (!zip)
            FuzzFail("opening the pack just written");
        SDL_RWops *rw = RWopsFromZip(zip, "pic.bmp");
        if (!rw)
            FuzzFail("opening the member just written");
        Surface *s = new Surface(rw);
        Check(s);
        delete s;
        unzClose(zip);
    } else {
        // SDL makes no stream over nothing, and the game never loads from none.
        SDL_RWops *rw = SDL_RWFromConstMem(pic.data(), (int)pic.size());
        if (!rw)
            return 0;
        Surface *s = new Surface(rw);
        Check(s);
        delete s;
    }
    FuzzCheckBlocks("a picture left upper memory taken");
    InitUpperMem();
    return 0;
}
