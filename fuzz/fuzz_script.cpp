// Script bytes: the level script of a pack made for each input with
// the kit's zip writer, beside a small backdrop and a field map with walls and a
// goal, loaded and played for a few frames through the game's own MainLoop.
// The script meets exactly the environment a level author gets.
#include "FuzzGame.h"

static std::string Backdrop, Field;

static uint32_t BackdropRgb(int x, int y) { return (uint32_t)(x * 5 + y * 3) << 8; }

// A wall band, a goal square, free space elsewhere.
static uint32_t FieldRgb(int x, int y)
{
    if (x >= 30 && x < 36 && y >= 20 && y < 26)
        return 0x000000;
    if (y == 10 || x == 40)
        return 0x00FF00;
    return 0xFF00FF;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzStart(true);
    Backdrop = BmpBytes(Picture(48, 32, BackdropRgb));
    Field = BmpBytes(Picture(48, 32, FieldRgb));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFreshWorld();
    std::vector<ZipMember> m = {
        { "level1b.bmp", Backdrop, false },
        { "level1f.bmp", Field, false },
        { "level1.lua", std::string((const char *)data, size), false },
    };
    std::string path = std::string("packs/") + FuzzPackName(0);
    if (!WriteZip(path, m))
        FuzzFail("writing the pack");
    FuzzPlay(FuzzPackName(0), 3);
    return 0;
}
