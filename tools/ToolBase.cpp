/*
 * Gives the command-line tools their common ground: finding the data folder, starting SDL without
 * a window, reading numbers, wording messages and measuring distances on a field map. The folder
 * search starts from the running program's own path and takes the first candidate that holds gfx/.
 * HeadlessStart sets its environment variables before SDL_Init, since SDL reads them while
 * starting. The map functions number pixels row by row, and the flood fill leaves edges and
 * wrapping to the neighbour lookup.
 */
#include "ToolBase.h"
#include "GP2xBase.h"
#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Vector.h"

#include <SDL.h>
#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

std::string ExeDir()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    // readlink does not end the text with a zero, so one byte was held back for it; on failure the
    // current folder stands in.
    if (n <= 0)
        return ".";
    exe[n] = 0;
    char *slash = strrchr(exe, '/');
    if (slash)
        *slash = 0;
    return exe;
}

static int IsDir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The tools live in the build's tools/ folder beside game/; an installed
// copy may sit right in the data folder.
std::string FindGameDir()
{
    std::string exe = ExeDir();
    const char *cand[] = { "/../game", "", "/../share/games/particlepilgrim" };
    for (unsigned i = 0; i < sizeof(cand) / sizeof(cand[0]); i++) {
        std::string dir = exe + cand[i];
        if (IsDir(dir + "/gfx"))
            return dir;
    }
#ifdef PP_GAME_DIR
    if (IsDir(std::string(PP_GAME_DIR) + "/gfx"))
        return PP_GAME_DIR;
#endif
    return "";
}

int HeadlessStart()
{
    // Line buffering lets each line out as it is finished, even when stdout is a pipe or a file.
    setvbuf(stdout, NULL, _IOLBF, 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Nothing reads the quit event SDL would make of a signal: let Ctrl-C
    // and kill end a headless tool at once.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    // An empty music folder switches the search off: a track found on this
    // machine would take random numbers from the simulation.
    setenv("PP_MUSIC_DIR", "", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 0;
    }
    Screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, 0);
    if (!Screen) {
        fprintf(stderr, "Couldn't set %dx%dx16 video mode: %s\n", SCREEN_W, SCREEN_H, SDL_GetError());
        return 0;
    }
    InitGP2xSurface();
    InitUpperMem();
    LoadSinCosTable();
    return 1;
}

const uint16_t *BackBuffer()
{
    return (const uint16_t *)(UpperMem + BACKBUFFER_OFFSET);
}

int ParseInt(const char *s, int32_t *out)
{
    const char *p = s;
    if (*p == '-' || *p == '+')
        p++;
    if (!*p)
        return 0;
    // strtoll alone would skip leading blanks, so the digits are checked first. A number too long
    // for long long comes back clamped to its limit and still fails the 32-bit range test.
    for (const char *q = p; *q; q++)
        if (*q < '0' || *q > '9')
            return 0;
    char *end;
    long long v = strtoll(s, &end, 10);
    if (*end || v < INT32_MIN || v > INT32_MAX)
        return 0;
    *out = (int32_t)v;
    return 1;
}

// Edits (insertions, deletions, changes) between two names, letter case
// ignored.
static int Distance(const std::string &a, const std::string &b)
{
    // One row of the edit table is kept: row[j] is the distance from the part of a read so far to
    // the first j letters of b.
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++)
        row[j] = (int)j;
    for (size_t i = 1; i <= a.size(); i++) {
        int diagonal = row[0];
        row[0] = (int)i;
        for (size_t j = 1; j <= b.size(); j++) {
            int up = row[j];
            int same = tolower((unsigned char)a[i - 1]) == tolower((unsigned char)b[j - 1]);
            // Here row[j] still belongs to the previous letter of a, row[j - 1] already to this
            // one, and diagonal is the old row[j - 1].
            row[j] = std::min(std::min(row[j] + 1, row[j - 1] + 1), diagonal + (same ? 0 : 1));
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::string ScriptError(const char *text, int level)
{
    std::string s = text;
    const std::string unnamed = "[string \"?\"]:";
    if (s.compare(0, unnamed.size(), unnamed) == 0)
        s = "level" + std::to_string(level) + ".lua:" + s.substr(unnamed.size());
    const std::string call = "attempt to call global '";
    size_t at = s.find(call);
    if (at != std::string::npos) {
        size_t end = s.find('\'', at + call.size());
        // Without a closing quote the name stays empty, and no hint is given.
        std::string name = s.substr(at + call.size(), end == std::string::npos ? 0 : end - at - call.size());
        static const char *const Functions[] = { "Start", "Succes", "Force", "LevelName", "Wrap" };
        // The first name within two edits wins, not the nearest: "Sucess" reaches "Succes" by one
        // insertion and one deletion.
        for (const char *f : Functions)
            if (name.size() >= 3 && Distance(name, f) <= 2) {
                s += std::string("; did you mean ") + f + "?";
                break;
            }
    }
    return s;
}

std::string Count(long n, const char *noun)
{
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

int FieldNeighbour(int at, int k, int w, int h, int wrap)
{
    static const int step[4][2] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
    int x = at % w + step[k][0], y = at / w + step[k][1];
    if (wrap) {
        // Adding w first keeps the remainder from going negative: at w = 320, x = -1 becomes 319.
        x = (x + w) % w;
        y = (y + h) % h;
    } else if (x < 0 || y < 0 || x >= w || y >= h) {
        return -1;
    }
    return y * w + x;
}

std::vector<int> FreeSteps(Surface *field, const std::vector<int> &from, int wrap)
{
    int w = field->GetWidth(), h = field->GetHeight();
    // steps also marks visited pixels: -1 means not reached yet.
    std::vector<int> steps((size_t)w * h, -1), queue;
    // Starting pixels count as 0 whatever their colour; repeats and those off the map are dropped.
    for (int at : from)
        if (at >= 0 && at < w * h && steps[at] < 0) {
            steps[at] = 0;
            queue.push_back(at);
        }
    // The queue grows while it is read, hence the index. Pixels leave it in order of distance, so
    // the first arrival at a pixel is the shortest.
    for (size_t q = 0; q < queue.size(); q++)
        for (int k = 0; k < 4; k++) {
            int at = FieldNeighbour(queue[q], k, w, h, wrap);
            // The test for -1 has to come first, as at indexes steps next.
            if (at < 0 || steps[at] >= 0 || field->GetPixel(TVector(at % w, at / w)) != COLOUR_KEY)
                continue;
            steps[at] = steps[queue[q]] + 1;
            queue.push_back(at);
        }
    return steps;
}
