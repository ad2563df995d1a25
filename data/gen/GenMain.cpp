// ppgen SOURCE_DIR GAME_DIR
// Reads the glyph and icon sources from SOURCE_DIR and writes the font
// sheet, the splash picture and the sound effects into GAME_DIR's gfx and
// sfx folders (and makes its empty packs folder). Same input, same bytes.
#include "Gen.h"

#include <stdio.h>
#include <filesystem>

bool Fail(const std::string &what)
{
    fprintf(stderr, "ppgen: %s\n", what.c_str());
    return false;
}

bool ReadText(const std::string &path, std::vector<std::string> &lines)
{
    bool ok;
    std::string text = ReadFile(path, &ok), line;
    if (!ok)
        return Fail("cannot read " + path);
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: ppgen SOURCE_DIR GAME_DIR [ICON.png]\n");
        return 2;
    }
    std::string src = argv[1], out = argv[2];
    std::error_code err;
    for (const char *dir : { "/gfx", "/sfx", "/packs" })
        std::filesystem::create_directories(out + dir, err);

    bool ok = LoadFont(src + "/font.txt") && LoadIcons(src + "/icons.txt") &&
              MakeFontSheet(out + "/gfx/tinyfont.bmp") && MakeSplash(out + "/gfx/splash.png") &&
              MakeSounds(out + "/sfx") && (argc < 4 || MakeAppIcon(argv[3]));
    delete IconSheet;
    IconSheet = NULL;
    return ok ? 0 : 1;
}
