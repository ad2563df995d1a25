// The level generator: turns a folder of level sources (*.lvl, played in
// the order of their file names) into the members of a pack:
//
//   pp-levelgen SRC_DIR OUT_DIR
//
// writes OUT_DIR/level<N>b.bmp (backdrop), level<N>f.bmp (field map) and
// level<N>.lua (script) for N from 1, and removes level members left over
// from an earlier run. The same sources always give the same bytes.
#include "Draw.h"
#include "kit/Files.h"
#include "kit/Picture.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

// Builds the level's Lua script as text: one Start and one Succes call, a Wrap call only when wrap
// is not 0, then a Force call for each force in source order. Numbers go through the fixed buffer,
// where five ints fit easily; the name is appended to the string directly, so its length never
// meets that limit.
static std::string Script(const Level &l, const std::string &source)
{
    char line[160];
    std::string s = "-- " + l.name + ": made by the level generator from " + source + "\n";
    s += "LevelName(\"" + l.name + "\")\n";
    snprintf(line, sizeof(line), "Start(%d, %d, %d, %d, %d)\n", l.start[0], l.start[1], l.start[2],
             l.start[3], l.start[4]);
    s += line;
    snprintf(line, sizeof(line), "Succes(%d)\n", l.rate);
    s += line;
    if (l.wrap) {
        snprintf(line, sizeof(line), "Wrap(%d)\n", l.wrap);
        s += line;
    }
    for (const ForceSpot &f : l.forces) {
        snprintf(line, sizeof(line), "Force(%d, %d, %d)\n", f.x, f.y, f.power);
        s += line;
    }
    return s;
}

// The %n count is not part of sscanf's result, and it proves the whole name was consumed:
// "level12b.bmp" gives n 12, kind "b.bmp" and used 12, where the terminator stands. A tail longer
// than seven characters leaves some over and is refused.
static bool IsLevelMember(const char *name)
{
    int n, used = 0;
    char kind[8];
    return sscanf(name, "level%d%7[bf.a-z]%n", &n, kind, &used) == 2 && name[used] == 0;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: pp-levelgen SRC_DIR OUT_DIR\n");
        return 2;
    }
    std::string src = argv[1], out = argv[2];
    std::vector<std::string> files;
    DIR *dir = opendir(src.c_str());
    if (!dir) {
        fprintf(stderr, "pp-levelgen: cannot read %s\n", src.c_str());
        return 1;
    }
    while (struct dirent *e = readdir(dir)) {
        std::string n = e->d_name;
        // The size test keeps the subtraction from wrapping on short names, and leaves out a file
        // called just ".lvl".
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lvl") == 0)
            files.push_back(n);
    }
    closedir(dir);
    // readdir promises no order, and the position here becomes the level number. Names compare as
    // text, so "10.lvl" comes before "2.lvl".
    std::sort(files.begin(), files.end());
    // Checked before the output folder is touched, so an empty source folder leaves an earlier
    // run's levels in place.
    if (files.empty()) {
        fprintf(stderr, "pp-levelgen: no level sources in %s\n", src.c_str());
        return 1;
    }

    // The result is ignored because the folder may already exist.
    mkdir(out.c_str(), 0755);
    if ((dir = opendir(out.c_str())) != NULL) {
        while (struct dirent *e = readdir(dir))
            if (IsLevelMember(e->d_name))
                unlink((out + "/" + e->d_name).c_str());
        closedir(dir);
    }

    // The first failure ends the run; levels already written stay.
    for (size_t i = 0; i < files.size(); i++) {
        Level l;
        std::string err;
        if (!ReadLevel(src + "/" + files[i], l, err)) {
            fprintf(stderr, "%s\n", err.c_str());
            return 1;
        }
        if (!KnownTheme(l.theme)) {
            fprintf(stderr, "%s: unknown theme %s\n", l.file.c_str(), l.theme.c_str());
            return 1;
        }
        // Both pictures are drawn from this one grid.
        std::vector<uint8_t> cells = Rasterise(l);
        int n = (int)i + 1;
        std::string base = out + "/level" + std::to_string(n);
        std::string script = Script(l, files[i]);
        if (!WriteBmp(base + "b.bmp", Picture(l.w, l.h, DrawBackdrop(l, cells))) ||
            !WriteBmp(base + "f.bmp", Picture(l.w, l.h, DrawField(l, cells))) ||
            !WriteFile(base + ".lua", script)) {
            fprintf(stderr, "pp-levelgen: cannot write level %d into %s\n", n, out.c_str());
            return 1;
        }
    }
    return 0;
}
