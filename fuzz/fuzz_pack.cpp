// Pack bytes from a stranger: written below packs/ and loaded as level 1
// through the game's own loader (zip reader, member streams, picture
// checks and decoding, the script), then played for a few frames.
#include "FuzzGame.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzStart(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFreshWorld();
    std::string path = std::string("packs/") + FuzzPackName(0);
    if (!WriteFile(path, std::string((const char *)data, size)))
        FuzzFail("writing the pack");
    FuzzPlay(FuzzPackName(0), 4);
    return 0;
}
