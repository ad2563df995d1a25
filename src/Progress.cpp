// The player's progress: what was won, and the one file that keeps it.
//
// The file is text, a line a fact:
//   particlepilgrim progress 1
//   pack lessons.zip
//   won 1 3f2a9c01
//   won 2 77d0e4b5
// "won" lines belong to the "pack" line above them and give the level's
// number and the fingerprint of the members it was won with. Anything else
// makes the whole file damaged (or some other program's): it is ignored
// with one line and written afresh at the next win.
#include "Progress.h"
#include "Config.h"
#include "Platform.h"
#include "ZipRWops.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <map>
#include <string>

// Won levels and their fingerprints, by pack file name.
static std::map<std::string, std::map<int32_t, uint32_t>> Won;
// Whether wins are kept at all, and where the file lives (empty: the
// machine has no state folder, and wins last for this run).
static int Keeping;
static std::string StateDir;

// A file much larger than this is nothing we wrote.
#define PROGRESS_MAX_BYTES (1024 * 1024)
// An archive's members are looked at up to this many.
#define PROGRESS_MAX_MEMBERS 65536

static std::string StatePath()
{
    return StateDir + "/" + PROGRESS_FILE;
}

// Level numbers as the loader forms them: no sign, no leading zero.
static int32_t ParseLevel(const char *s, const char **end)
{
    int32_t n = 0;
    const char *p = s;
    if (*p < '1' || *p > '9')
        return 0;
    while (*p >= '0' && *p <= '9' && n <= PACK_LEVELS_MAX)
        n = n * 10 + (*p++ - '0');
    *end = p;
    return n <= PACK_LEVELS_MAX ? n : 0;
}

// A pack name that a line of the file can hold.
static int Storable(const std::string &name)
{
    for (unsigned char c : name)
        if (c < 0x20)
            return 0;
    return !name.empty();
}

static int ParseLine(const std::string &line, std::string *pack, const char **why)
{
    if (line.compare(0, 5, "pack ") == 0) {
        *pack = line.substr(5);
        if (!Storable(*pack))
            *why = "a pack line names no pack";
        return Storable(*pack);
    }
    if (line.compare(0, 4, "won ") == 0) {
        const char *p = line.c_str() + 4, *end;
        int32_t level = ParseLevel(p, &end);
        char *stop;
        if (level == 0 || *end != ' ' || strlen(end + 1) != 8 ||
            strspn(end + 1, "0123456789abcdef") != 8) {
            *why = "a won line is not a level and a fingerprint";
            return 0;
        }
        if (pack->empty()) {
            *why = "a won line comes before any pack line";
            return 0;
        }
        Won[*pack][level] = (uint32_t)strtoul(end + 1, &stop, 16);
        return 1;
    }
    *why = "a line is not understood";
    return 0;
}

// The file's facts, or nothing and the reason.
static int ReadState(const std::string &path, const char **why)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        // No file, or no folder for one: nothing was kept yet.
        *why = errno == ENOENT || errno == ENOTDIR ? NULL : strerror(errno);
        return 0;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0 && text.size() <= PROGRESS_MAX_BYTES)
        text.append(buf, n);
    int failed = ferror(f);
    fclose(f);
    if (failed) {
        *why = "it cannot be read";
        return 0;
    }
    if (text.size() > PROGRESS_MAX_BYTES) {
        *why = "it is far too large";
        return 0;
    }
    if (text.compare(0, strlen(PROGRESS_HEADER) + 1, PROGRESS_HEADER "\n") != 0) {
        *why = "it is not a progress file of this game";
        return 0;
    }
    std::string pack;
    size_t at = strlen(PROGRESS_HEADER) + 1;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) {
            *why = "it ends in the middle of a line";
            return 0;
        }
        if (!ParseLine(text.substr(at, nl - at), &pack, why))
            return 0;
        at = nl + 1;
    }
    return 1;
}

void InitProgress()
{
    Won.clear();
    Keeping = 1;
    const char *dir = PlatformStateDir();
    StateDir = dir ? dir : "";
    if (StateDir.empty())
        return;
    const char *why = NULL;
    if (!ReadState(StatePath(), &why)) {
        Won.clear();
        if (why)
            printf("Progress file %s ignored (%s): a new one is written at the next win\n",
                   StatePath().c_str(), why);
    }
}

void ResetProgress()
{
    Won.clear();
    Keeping = 0;
    StateDir.clear();
}

// Written beside the old file and renamed over it, so a crash or a full disk
// leaves the old file or the new one, never half of one.
static void SaveProgress()
{
    if (StateDir.empty())
        return;
    std::string path = StatePath(), temp = StateDir + "/." PROGRESS_FILE ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        printf("Progress not saved to %s: %s\n", path.c_str(), strerror(errno));
        return;
    }
    FILE *f = fdopen(fd, "w");
    int ok = f != NULL;
    if (ok) {
        fprintf(f, "%s\n", PROGRESS_HEADER);
        for (const auto &pack : Won) {
            if (pack.second.empty() || !Storable(pack.first))
                continue;   // kept for this run only
            fprintf(f, "pack %s\n", pack.first.c_str());
            for (const auto &level : pack.second)
                fprintf(f, "won %d %08x\n", (int)level.first, (unsigned)level.second);
        }
        ok = fflush(f) == 0 && fsync(fd) == 0;
        ok = fclose(f) == 0 && ok;
    } else {
        close(fd);
    }
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (ok) {
        PlatformStateWritten();
        return;
    }
    int err = errno;
    unlink(temp.c_str());
    printf("Progress not saved to %s: %s\n", path.c_str(), strerror(err));
}

// FNV-1a over the words, a byte at a time, lowest first.
static uint32_t Fingerprint(const uint32_t *words, int n)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < n; i++)
        for (int b = 0; b < 4; b++) {
            h ^= (words[i] >> (8 * b)) & 0xFF;
            h *= 16777619u;
        }
    return h;
}

// The members as the loader finds them: named case-insensitively, at the
// archive's top, the first of a name counting.
void ReadPackLevels(const char *path, TPackLevels *levels)
{
    static const char *const suffix[3] = { "b.bmp", "f.bmp", ".lua" };
    levels->Prints.clear();
    // Only a regular file: a FIFO or a device named like a pack would block.
    const char *kind;
    unzFile zip = OpenZipFile(path, &kind);
    if (!zip)
        return;
    // Per level: a member's CRC and size, for the backdrop, map and script.
    std::vector<uint32_t> facts;
    std::vector<char> have;
    int members = 0;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK && members < PROGRESS_MAX_MEMBERS;
         r = unzGoToNextFile(zip), members++) {
        char name[64] = {};
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name) - 1, NULL, 0, NULL, 0) != UNZ_OK)
            break;
        const char *end;
        int32_t level = strncasecmp(name, "level", 5) == 0 ? ParseLevel(name + 5, &end) : 0;
        int kind = -1;
        for (int k = 0; k < 3 && level > 0; k++)
            if (strcasecmp(end, suffix[k]) == 0)
                kind = k;
        if (kind < 0)
            continue;
        size_t slot = (size_t)(level - 1) * 3 + kind;
        if (have.size() <= slot) {
            have.resize(slot + 1, 0);
            facts.resize(2 * (slot + 1), 0);
        }
        if (have[slot])
            continue;
        have[slot] = 1;
        facts[2 * slot] = (uint32_t)info.crc;
        facts[2 * slot + 1] = (uint32_t)info.uncompressed_size;
    }
    unzClose(zip);
    facts.resize(have.size() * 2 + 6, 0);
    for (size_t level = 0; level * 3 < have.size() && have[level * 3]; level++)
        levels->Prints.push_back(Fingerprint(&facts[level * 6], 6));
}

int LevelWon(const char *file, const TPackLevels *levels, int32_t level)
{
    if (level < 1 || level > levels->Count())
        return 0;
    auto pack = Won.find(file);
    if (pack == Won.end())
        return 0;
    auto won = pack->second.find(level);
    return won != pack->second.end() && won->second == levels->Prints[level - 1];
}

int32_t LevelsWon(const char *file, const TPackLevels *levels)
{
    int32_t n = 0;
    for (int32_t level = 1; level <= levels->Count(); level++)
        n += LevelWon(file, levels, level);
    return n;
}

int LevelReached(const char *file, const TPackLevels *levels, int32_t level)
{
    if (level < 1 || level > levels->Count())
        return 0;
    return level == 1 || LevelWon(file, levels, level) || LevelWon(file, levels, level - 1);
}

int32_t FirstLevelToPlay(const char *file, const TPackLevels *levels)
{
    for (int32_t level = 1; level <= levels->Count(); level++)
        if (!LevelWon(file, levels, level))
            return level;
    return 1;
}

int32_t NextReachedLevel(const char *file, const TPackLevels *levels, int32_t from, int step)
{
    for (int32_t level = from + step; level >= 1 && level <= levels->Count(); level += step)
        if (LevelReached(file, levels, level))
            return level;
    return from;
}

void RecordWin(const char *file, const TPackLevels *levels, int32_t level)
{
    if (!Keeping || level < 1 || level > levels->Count() || LevelWon(file, levels, level))
        return;
    Won[file][level] = levels->Prints[level - 1];
    SaveProgress();
}
