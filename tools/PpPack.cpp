// pp-pack: builds a level pack from a folder and checks packs.
//
//   pp-pack SRC_DIR OUT.zip      pack the level members of SRC_DIR, then check
//   pp-pack --check PACK.zip...  check packs
//
// The check loads every level with the game's own loader, so its script runs
// in exactly the environment the game gives it. Each problem is one line
// "PACK: level N: what"; lines marked "warning:" do not stop the level from
// playing. Exit status 1 when some level would not play as meant.
#include "Font.h"
#include "ToolBase.h"
#include "ZipRWops.h"
#include "kit/Files.h"
#include "kit/Zip.h"

#include <SDL_image.h>
#include <dirent.h>
#include <fcntl.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

enum { MEMBER_BACKDROP, MEMBER_FIELD, MEMBER_SCRIPT };
static const char *MemberSuffix[3] = { "b.bmp", "f.bmp", ".lua" };
static const char *MemberWhat[3] = { "backdrop", "field map", "script" };

// "level<N><suffix>" in any letter case, N without leading zeros; the
// level number and member kind, or 0.
static int ParseMember(const char *name, int *kind)
{
    if (strncasecmp(name, "level", 5) != 0 || name[5] < '1' || name[5] > '9')
        return 0;
    const char *p = name + 5;
    long n = 0;
    while (*p >= '0' && *p <= '9' && n < 100000)
        n = n * 10 + (*p++ - '0');
    for (int k = 0; k < 3; k++)
        if (strcasecmp(p, MemberSuffix[k]) == 0) {
            *kind = k;
            return (int)n;
        }
    return 0;
}

// The level a misnamed member seems meant for ("level03b.bmp", "level3.txt"), or 0.
static int GuessLevel(const char *name)
{
    if (strncasecmp(name, "level", 5) != 0)
        return 0;
    const char *p = name + 5;
    while (*p == '_' || *p == '-' || *p == ' ')
        p++;
    return atoi(p) > 0 ? atoi(p) : 0;
}

static const char *BaseName(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

/*
** ---------------------------------------------------------------------------
** Reporting
** ---------------------------------------------------------------------------
*/

static const char *ReportPack;
static int Problems, Warnings;

static void Report(int level, int warning, const char *fmt, ...)
{
    char what[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(what, sizeof(what), fmt, ap);
    va_end(ap);
    if (level > 0)
        printf("%s: level %d: %s%s\n", ReportPack, level, warning ? "warning: " : "", what);
    else
        printf("%s: %s%s\n", ReportPack, warning ? "warning: " : "", what);
    if (warning)
        Warnings++;
    else
        Problems++;
}

/*
** ---------------------------------------------------------------------------
** The name probe: the game keeps LEVEL_NAME_SIZE - 1 characters of a level name, so whether a
** script gave more can only be seen by running it once more with a
** LevelName that measures. The other functions do nothing.
** ---------------------------------------------------------------------------
*/

static size_t ProbedNameLength;

static int ProbeName(lua_State *L)
{
    size_t len;
    luaL_checklstring(L, 1, &len);
    ProbedNameLength = len;
    return 0;
}

static int ProbeNothing(lua_State *L)
{
    return 0;
}

static void ProbeHook(lua_State *L, lua_Debug *ar)
{
    luaL_error(L, "probe stopped");
}

static size_t ProbeNameLength(unzFile zip, const char *member)
{
    std::string text;
    char buf[4096];
    int n;
    ProbedNameLength = 0;
    if (unzLocateFile(zip, member, 2) < 0 || unzOpenCurrentFile(zip) < 0)
        return 0;
    while ((n = unzReadCurrentFile(zip, buf, sizeof(buf))) > 0 && text.size() < SCRIPT_MAX_MEMBER)
        text.append(buf, n);
    unzCloseCurrentFile(zip);
    lua_State *L = luaL_newstate();
    if (!L)
        return 0;
    lua_sethook(L, ProbeHook, LUA_MASKCOUNT, 10000000);
    const char *names[5] = { "Start", "Succes", "Force", "LevelName", "Wrap" };
    for (int i = 0; i < 5; i++) {
        lua_pushcclosure(L, i == 3 ? ProbeName : ProbeNothing, 0);
        lua_setfield(L, LUA_GLOBALSINDEX, names[i]);
    }
    if (luaL_loadbuffer(L, text.data(), text.size(), "?") == 0)
        lua_pcall(L, 0, 0, 0);
    lua_close(L);
    return ProbedNameLength;
}

/*
** ---------------------------------------------------------------------------
** Checking one pack
** ---------------------------------------------------------------------------
*/

struct PackLevel {
    std::string member[3];   // stored names, empty when missing
};

// Decodes a member the way the loader does, checks and all; 0 when the
// game would not take it, with the reason reported.
static int PictureSize(int n, unzFile zip, int kind, const std::string &member, int *w, int *h)
{
    SDL_RWops *rw = RWopsFromZip(zip, member.c_str());
    SDL_Surface *pic = rw ? LoadPackPicture(rw) : NULL;
    if (rw)
        SDL_RWclose(rw);
    if (!pic) {
        const char *what = MemberWhat[kind], *name = member.c_str();
        if (PictureProblem == PICTURE_NOT_BMP_OR_PNG)
            Report(n, 0, "%s %s is neither BMP nor PNG: the game reads only those two formats", what, name);
        else if (PictureProblem == PICTURE_TOO_LARGE)
            Report(n, 0, "%s %s is too large: upper memory holds a picture of at most %u bytes (its width "
                         "rounded up to 4, 2 bytes a pixel)", what, name, PICTURE_MAX_BYTES);
        else
            Report(n, 0, "%s %s does not decode as a picture", what, name);
        return 0;
    }
    *w = pic->w;
    *h = pic->h;
    SDL_FreeSurface(pic);
    return 1;
}

// A member picture with its colours as drawn, for what the check says of
// them; 0 when it does not decode.
static int MemberPicture(unzFile zip, const std::string &member, Picture *pic)
{
    SDL_RWops *rw = RWopsFromZip(zip, member.c_str());
    if (!rw)
        return 0;
    std::string bytes;
    char buf[65536];
    size_t got;
    while ((got = SDL_RWread(rw, buf, 1, sizeof(buf))) > 0)
        bytes.append(buf, got);
    SDL_RWclose(rw);
    return LoadPicture(bytes, pic);
}

static int ShowableName(const char *s)
{
    for (const unsigned char *p = (const unsigned char *)s; *p; p++)
        if (!FontShows(*p))
            return 0;
    return 1;
}

static const char *CellName(int pixel)
{
    return pixel == COLOUR_KEY ? "free space" : pixel == 0 ? "goal" : "wall";
}

// Near the key or near black, yet neither: a smudge from drawing or saving
// the map, not a wall anyone meant.
static int StrayColour(int p)
{
    int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    if (p == COLOUR_KEY || p == 0)
        return 0;
    return (r >= 26 && g <= 10 && b >= 26) || (r <= 2 && g <= 4 && b <= 2);
}

#define UNSET_START INT32_MIN
#define UNSET_RATE INT32_MIN

// The steps from the start point to every pixel through free space, -1
// where a dot cannot reach (the edges crossed when the level wraps).
static std::vector<int> FromStart(Surface *field)
{
    int w = field->GetWidth(), h = field->GetHeight();
    int sx = ToPixels(StartLoc.X), sy = ToPixels(StartLoc.Y);
    if (sx < 0 || sy < 0 || sx >= w || sy >= h || field->GetPixel(TVector(sx, sy)) != COLOUR_KEY)
        return std::vector<int>((size_t)w * h, -1);
    return FreeSteps(field, { sy * w + sx }, Wrap);
}

// Whether a pixel lies next to one a dot can reach.
static int Touches(const std::vector<int> &reached, int x, int y, int w, int h)
{
    for (int k = 0; k < 4; k++) {
        int at = FieldNeighbour(y * w + x, k, w, h, Wrap);
        if (at >= 0 && reached[at] >= 0)
            return 1;
    }
    return 0;
}

// A smudge beside the free space dots fly through is a wall they crash
// into where the author drew none: a problem. One inside a wall, where no
// dot comes, changes nothing: a warning.
static void CheckSmudges(int n, Surface *field, const Picture &drawn, int w, int h)
{
    std::vector<int> reached = FromStart(field);
    int fw = field->GetWidth(), fh = field->GetHeight();
    w = std::min(w, drawn.W);
    h = std::min(h, drawn.H);
    int count[2] = { 0, 0 }, fx[2] = { 0, 0 }, fy[2] = { 0, 0 };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (!StrayColour(field->GetPixel(TVector(x, y))))
                continue;
            int where = Touches(reached, x, y, fw, fh);
            if (count[where]++ == 0) {
                fx[where] = x;
                fy[where] = y;
            }
        }
    for (int where = 1; where >= 0; where--) {
        if (!count[where])
            continue;
        const uint8_t *c = drawn.At(fx[where], fy[where]);
        int p = field->GetPixel(TVector(fx[where], fy[where]));
        int likeGoal = (p >> 11) <= 2;
        Report(n, !where, "field map has %s %s, so the game takes %s for walls: #%02X%02X%02X at (%d, %d) is "
                          "almost %s (#%s)",
               Count(count[where], "smudged pixel").c_str(),
               where ? "beside the free space dots fly through" : "inside walls, where no dot comes",
               count[where] == 1 ? "it" : "them", c[0], c[1], c[2], fx[where], fy[where],
               likeGoal ? "the goal" : "free space", likeGoal ? "000000" : "FF00FF");
    }
}

#define UNSET_START INT32_MIN
#define UNSET_RATE INT32_MIN

static void CheckLevel(const char *path, unzFile zip, int n, const PackLevel &pl)
{
    int bw = 0, bh = 0, fw = 0, fh = 0;
    int pictures = 1;
    if (!PictureSize(n, zip, MEMBER_BACKDROP, pl.member[MEMBER_BACKDROP], &bw, &bh))
        pictures = 0;
    if (!PictureSize(n, zip, MEMBER_FIELD, pl.member[MEMBER_FIELD], &fw, &fh))
        pictures = 0;
    if (pictures && (bw != fw || bh != fh))
        Report(n, 0, "backdrop is %dx%d but the field map %dx%d", bw, bh, fw, fh);
    // The field map's colours as drawn, to name a smudge as the author
    // sees it.
    Picture drawn;
    if (pictures && !MemberPicture(zip, pl.member[MEMBER_FIELD], &drawn))
        pictures = 0;
    if (pictures && fw % 4 != 0)
        Report(n, 0, "field map width %d is not a multiple of 4: the game pads it to %d and the "
                     "padding columns count as goal", fw, (fw + 3) & ~3);

    // What a script does not set would be left over from the level before.
    StartLoc = TVector(UNSET_START, UNSET_START);
    SuccesRate = UNSET_RATE;
    LevelName[0] = 0;
    CleanupMap();
    Surface *backdrop = NULL, *field = NULL;
    // Upper memory says when it runs out on its own line; the check says
    // it in its own words below.
    QuietLog = 1;
    fflush(stdout);
    int out = dup(1), null = open("/dev/null", O_WRONLY);
    if (null >= 0)
        dup2(null, 1);
    int loaded = LoadPackLevel(path, n, &backdrop, &field);
    fflush(stdout);
    if (out >= 0)
        dup2(out, 1);
    close(out);
    close(null);
    QuietLog = 0;
    if (!loaded) {
        Report(n, 0, "the game cannot load it: %s", LevelError.Text);
        CleanupMap();
        return;
    }
    // What a failed script did not get to set follows from the failure:
    // it is said once, in the failure's own words.
    int scriptFailed = LevelError.Code == LOAD_SCRIPT_ERROR;
    if (scriptFailed)
        Report(n, 0, "script fails: %s", ScriptError(LevelError.Text, n).c_str());

    // The work is sized from what the game loaded: a picture that decoded
    // but found no room in upper memory left an empty surface behind.
    if (pictures && (!backdrop->Pixels || !field->Pixels)) {
        Report(n, 0, "backdrop and field map cannot both be held in upper memory: each takes %u bytes",
               (unsigned)(((fw + 3) & ~3) * fh * 2));
        pictures = 0;
    }
    if (pictures) {
        fw = std::min(fw, field->GetWidth());
        fh = std::min(fh, field->GetHeight());
    }

    if (pictures) {
        int goals = 0;
        for (int y = 0; y < fh; y++)
            for (int x = 0; x < fw; x++)
                goals += field->GetPixel(TVector(x, y)) == 0;
        if (goals == 0)
            Report(n, 0, "field map has no goal pixel (black, #000000)");
        if (StartLoc.X != UNSET_START || StartLoc.Y != UNSET_START)
            CheckSmudges(n, field, drawn, fw, fh);
    }

    if (StartLoc.X == UNSET_START && StartLoc.Y == UNSET_START) {
        if (!scriptFailed)
            Report(n, 0, "script never calls Start: the level would keep the previous start point");
    } else if (pictures) {
        int x = ToPixels(StartLoc.X), y = ToPixels(StartLoc.Y);
        if (x < 0 || y < 0 || x >= fw || y >= fh)
            Report(n, 0, "start point (%d, %d) lies outside the %dx%d map", x, y, fw, fh);
        else if (field->GetPixel(TVector(x, y)) != COLOUR_KEY)
            Report(n, 0, "start point (%d, %d) is not on free space but on %s", x, y,
                   CellName(field->GetPixel(TVector(x, y))));
    }
    if (ForceList.empty() && !scriptFailed)
        Report(n, 0, "script adds no force");
    for (size_t i = 0; i < ForceList.size(); i++)
        if (ForceList[i]->Power < -POWER_MAX || ForceList[i]->Power > POWER_MAX)
            Report(n, 1, "force %d has power %d; players set powers within %d..%d", (int)i,
                   ForceList[i]->Power, -POWER_MAX, POWER_MAX);
    if (SuccesRate == UNSET_RATE) {
        if (!scriptFailed)
            Report(n, 0, "script never calls Succes: the level would keep the previous rate");
    } else if (SuccesRate < 1 || SuccesRate > 100)
        Report(n, 0, "rate %d is outside 1..100", SuccesRate);
    if (LevelName[0] == 0) {
        if (!scriptFailed)
            Report(n, 1, "script gives no level name");
    } else {
        size_t len = strlen(LevelName);
        if (len == sizeof(LevelName) - 1 &&
            (len = ProbeNameLength(zip, pl.member[MEMBER_SCRIPT].c_str())) > sizeof(LevelName) - 1)
            Report(n, 0, "level name is %d characters long; the game keeps %d", (int)len,
                   (int)sizeof(LevelName) - 1);
        if (!ShowableName(LevelName))
            Report(n, 1, "level name \"%s\" has characters the font cannot show (it has letters, "
                   "digits and punctuation)", LevelName);
    }

    delete backdrop;
    delete field;
    CleanupMap();
}

// Checks the pack at path, naming it as shown: the file it will be.
static int CheckPack(const char *path, const char *shown)
{
    ReportPack = shown;
    Problems = Warnings = 0;
    const char *base = BaseName(shown);
    if (strlen(base) > PACK_NAME_MAX)
        Report(0, 0, "pack file name is %d characters long; the game opens names of at most %d",
               (int)strlen(base), PACK_NAME_MAX);
    if (base[0] == '.' || !(strstr(base, ".zip") || strstr(base, ".ZIP") || strstr(base, ".Zip")))
        Report(0, 0, "the pack menu lists only file names that hold .zip, .ZIP or .Zip and do not "
                     "begin with a dot");

    const char *kind;
    unzFile zip = OpenZipFile(path, &kind);
    if (!zip) {
        if (kind)
            Report(0, 0, "is %s, not a pack file", kind);
        else
            Report(0, 0, "cannot be opened as a zip archive");
        return 1;
    }
    std::map<int, PackLevel> levels;
    int last = 0;
    for (int err = unzGoToFirstFile(zip); err == UNZ_OK; err = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), NULL, 0, NULL, 0) != UNZ_OK)
            break;
        size_t len = strlen(name);
        if (len > 0 && name[len - 1] == '/')
            continue;   // a folder entry
        int kind, n = ParseMember(BaseName(name), &kind);
        if (strchr(name, '/')) {
            if (n)
                Report(n, 0, "%s %s lies inside a folder; the game looks only at the top of the archive",
                       MemberWhat[kind], name);
            else
                Report(0, 1, "%s is not a level member; the game ignores it", name);
        } else if (n) {
            std::string &slot = levels[n].member[kind];
            if (!slot.empty())
                Report(n, 1, "%s and %s name the same member; the game takes the first", slot.c_str(), name);
            else
                slot = name;
        } else if (GuessLevel(name)) {
            n = GuessLevel(name);
            Report(n, 1, "%s is misnamed: a level is levelNb.bmp, levelNf.bmp and levelN.lua", name);
        } else {
            Report(0, 1, "%s is not a level member; the game ignores it", name);
        }
        if (n > last)
            last = n;
    }

    int playable = 0;
    for (int n = 1; n <= last; n++) {
        PackLevel &pl = levels[n];
        if (pl.member[MEMBER_BACKDROP].empty()) {
            if (n == 1)
                Report(n, 0, "backdrop level1b.bmp is missing: the pack holds no level");
            else
                Report(n, 0, "backdrop level%db.bmp is missing: the pack ends at level %d", n, n - 1);
        }
        if (pl.member[MEMBER_FIELD].empty())
            Report(n, 0, "field map level%df.bmp is missing", n);
        if (pl.member[MEMBER_SCRIPT].empty())
            Report(n, 0, "script level%d.lua is missing", n);
        if (!pl.member[0].empty() && !pl.member[1].empty() && !pl.member[2].empty()) {
            int before = Problems;
            CheckLevel(path, zip, n, pl);
            if (Problems == before)
                playable++;
        }
    }
    if (last == 0)
        Report(0, 0, "holds no level (level1b.bmp, level1f.bmp, level1.lua)");
    unzClose(zip);

    printf("%s: %s, %d playable, %s, %s\n", shown, Count(last, "level").c_str(), playable,
           Count(Problems, "problem").c_str(), Count(Warnings, "warning").c_str());
    return Problems ? 1 : 0;
}

/*
** ---------------------------------------------------------------------------
** Building a pack
** ---------------------------------------------------------------------------
*/

struct SourceMember {
    int level, kind;
    std::string name;
};

// The level members of the folder, in level order, zipped into out; the
// stored names are the game's own lower-case ones. The kit's writer fixes
// stamps and attributes, so the same folder always gives the same archive.
// The number of members, 0 on failure.
static int BuildPack(const char *src, const std::string &out)
{
    DIR *dir = opendir(src);
    if (!dir) {
        fprintf(stderr, "pp-pack: cannot read %s\n", src);
        return 0;
    }
    std::vector<SourceMember> members;
    while (struct dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::string path = std::string(src) + "/" + e->d_name;
        struct stat st;
        int kind, n = ParseMember(e->d_name, &kind);
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !n) {
            fprintf(stderr, "pp-pack: leaving out %s: not a level member\n", e->d_name);
            continue;
        }
        members.push_back({ n, kind, e->d_name });
    }
    closedir(dir);
    std::sort(members.begin(), members.end(), [](const SourceMember &a, const SourceMember &b) {
        return a.level != b.level ? a.level < b.level : a.kind < b.kind;
    });
    if (members.empty()) {
        fprintf(stderr, "pp-pack: %s holds no level members\n", src);
        return 0;
    }

    std::vector<ZipMember> zipped;
    for (const SourceMember &m : members) {
        bool read;
        std::string data = ReadFile(std::string(src) + "/" + m.name, &read);
        if (!read) {
            fprintf(stderr, "pp-pack: cannot read %s/%s\n", src, m.name.c_str());
            return 0;
        }
        zipped.push_back({ "level" + std::to_string(m.level) + MemberSuffix[m.kind], data, true, 9 });
    }
    std::string why;
    if (!WriteZip(out, zipped, &why)) {
        fprintf(stderr, "pp-pack: cannot write %s%s%s\n", out.c_str(), why.empty() ? "" : ": ", why.c_str());
        return 0;
    }
    return (int)members.size();
}

static int Usage()
{
    fprintf(stderr, "usage: pp-pack SRC_DIR OUT.zip\n       pp-pack --check PACK.zip...\n");
    return 2;
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage();
    int status = 0;
    if (strcmp(argv[1], "--check") == 0) {
        if (!HeadlessStart())
            return 1;
        for (int i = 2; i < argc; i++)
            status |= CheckPack(argv[i], argv[i]);
    } else {
        if (argc != 3 || argv[1][0] == '-')
            return Usage();
        // Built beside the archive and checked there; only a pack that
        // plays replaces it, in one step, so that a running pp-play never
        // reads half a pack. One that would not play leaves no archive
        // behind looking finished.
        const char *out = argv[2];
        std::string part = std::string(out) + ".part";
        int members = BuildPack(argv[1], part);
        if (!members || !HeadlessStart()) {
            unlink(part.c_str());
            return 1;
        }
        status = CheckPack(part.c_str(), out);
        if (status == 0 && rename(part.c_str(), out) != 0) {
            fprintf(stderr, "pp-pack: cannot write %s: %s\n", out, strerror(errno));
            status = 1;
        }
        if (status == 0) {
            printf("pp-pack: wrote %s with %s\n", out, Count(members, "member").c_str());
        } else {
            unlink(part.c_str());
            unlink(out);
            printf("pp-pack: %s not written: its levels do not all play\n", out);
        }
    }
    SDL_Quit();
    return status;
}
