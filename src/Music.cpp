// The music player has no thread of its own: the loops call MusicPlayerCycle
// once a frame, and each call reads at most one entry of the card, so the
// search costs no frame more than a stat, and music starts as soon as the
// first track has been found.
#include "Music.h"
#include "Config.h"
#include "Platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

std::vector<char *> MusicList;
std::vector<char *> DirList;
int32_t MusicDirDone = 0;
char *CurrentDir = NULL;
DIR *MusicDirFD = NULL;
Mix_Music *Music = NULL;

// Folders already opened, by device and inode: symbolic links may lead back
// to a folder searched before, and would otherwise send the search round
// in circles for ever.
struct TDirId {
    dev_t Dev;
    ino_t Ino;
};
static std::vector<TDirId> SearchedDirs;

char *newstr(const char *text)
{
    size_t n = strlen(text) + 1;
    char *p = (char *)malloc(n);
    memcpy(p, text, n);
    return p;
}

static int DirSearched(dev_t dev, ino_t ino)
{
    for (size_t i = 0; i < SearchedDirs.size(); i++)
        if (SearchedDirs[i].Dev == dev && SearchedDirs[i].Ino == ino)
            return 1;
    return 0;
}

static void OpenNextDir()
{
    CurrentDir = DirList.back();
    DirList.pop_back();
    MusicDirFD = opendir(CurrentDir);
    struct stat st;
    if (MusicDirFD && fstat(dirfd(MusicDirFD), &st) == 0) {
        if (!DirSearched(st.st_dev, st.st_ino)) {
            TDirId id = { st.st_dev, st.st_ino };
            SearchedDirs.push_back(id);
            printf("Open dir: %s: %i\n", CurrentDir, dirfd(MusicDirFD));
            return;
        }
    }
    // Not there, unreadable, or reached again through a link.
    if (MusicDirFD)
        closedir(MusicDirFD);
    MusicDirFD = NULL;
    free(CurrentDir);
    CurrentDir = NULL;
}

static int IsMusicName(const char *name)
{
    // From the first dot: "my.song.mp3" is not taken.
    const char *ext = strchr(name, '.');
    return ext && (strcasecmp(ext, ".mp3") == 0 || strcasecmp(ext, ".ogg") == 0);
}

static void ReadOneEntry()
{
    struct dirent *ent = readdir(MusicDirFD);
    if (!ent) {
        printf("Close dir: %s\n", CurrentDir);
        closedir(MusicDirFD);
        free(CurrentDir);
        MusicDirFD = NULL;
        CurrentDir = NULL;
        return;
    }
    const char *name = ent->d_name;
    if (name[0] == '.')
        return;
    if (strlen(CurrentDir) + strlen(name) >= 1000)
        return;
    // The limit above keeps every joined path inside the buffer.
    char path[1024];
    if (snprintf(path, sizeof(path), "%s/%s", CurrentDir, name) >= (int)sizeof(path))
        return;
    struct stat st;
    if (stat(path, &st) != 0) {
        printf("Stat failed on: %s\n", path);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (DirSearched(st.st_dev, st.st_ino))
            return;
        DirList.push_back(newstr(path));
        printf("DIR: %s\n", path);
    } else if (S_ISREG(st.st_mode) && IsMusicName(name)) {
        // Only plain files: a FIFO or a device would hang the decoder.
        MusicList.push_back(newstr(path));
        printf("FILE: %s\n", path);
    }
}

// SDL_mixer's MP3 decoder converts each frame to the mixer's format in
// place, in a buffer of 8192 bytes, with a conversion chosen from the first
// frame alone. At our 22050 Hz mono, converting 8 kHz or stereo 32 to 48 kHz
// frames overruns that buffer (scripts/music-rates.sh shows it under
// valgrind), and any conversion overruns it once a later frame brings
// stereo 44.1 kHz. So an MP3 plays only when it needs no conversion at all:
// its first frame, found as the decoder finds it, is 22050 Hz mono.
static const uint16_t Mp3Kbps[2][3][15] = {
    { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },   // MPEG 1
      { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
      { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
    { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },      // MPEG 2, 2.5
      { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
      { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } },
};
static const uint16_t Mp3Hz[4][3] = {
    { 11025, 12000, 8000 }, { 0, 0, 0 }, { 22050, 24000, 16000 }, { 44100, 48000, 32000 },
};

// The length of the frame whose header is at p, with its rate and channel
// count; 0 where p holds no header.
static int Mp3Frame(const uint8_t *p, int *hz, int *channels)
{
    int version = (p[1] >> 3) & 3, layer = 4 - ((p[1] >> 1) & 3);
    int kbps = p[2] >> 4, f = (p[2] >> 2) & 3, pad = (p[2] >> 1) & 1;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || version == 1 || layer == 4 ||
        kbps == 0 || kbps == 15 || f == 3)
        return 0;
    *hz = Mp3Hz[version][f];
    *channels = (p[3] >> 6) == 3 ? 1 : 2;
    int bps = Mp3Kbps[version == 3 ? 0 : 1][layer - 1][kbps] * 1000;
    if (layer == 1)
        return (12 * bps / *hz + pad) * 4;
    return (layer == 3 && version != 3 ? 72 : 144) * bps / *hz + pad;
}

// 1 when the track may be handed to the mixer; otherwise the mixer's error
// text says why not.
static int Mp3Playable(const char *path)
{
    static uint8_t buf[65536];
    const char *ext = strrchr(path, '.');
    if (!ext || strcasecmp(ext, ".mp3") != 0)
        return 1;
    FILE *f = fopen(path, "rb");
    if (!f)
        return 1;   // the mixer reports it
    size_t n = fread(buf, 1, 10, f);
    long start = 0;
    if (n == 10 && memcmp(buf, "ID3", 3) == 0)   // a tag before the first frame
        start = 10 + (buf[6] << 21 | buf[7] << 14 | buf[8] << 7 | buf[9]) + (buf[5] & 0x10 ? 10 : 0);
    n = fseek(f, start, SEEK_SET) == 0 ? fread(buf, 1, sizeof(buf), f) : 0;
    fclose(f);
    // The decoder takes the first header that another frame's sync follows.
    for (size_t i = 0; i + 4 <= n; i++) {
        int hz, channels, len = Mp3Frame(buf + i, &hz, &channels);
        if (len <= 0 || i + len + 2 > n || buf[i + len] != 0xFF || (buf[i + len + 1] & 0xE0) != 0xE0)
            continue;
        if (hz == SOUND_RATE && channels == SOUND_CHANNELS)
            return 1;
        Mix_SetError("MP3 at %d Hz %s is not played: the mixer cannot convert it safely", hz,
                     channels == 1 ? "mono" : "stereo");
        return 0;
    }
    Mix_SetError("no MP3 frame found");
    return 0;
}

static void KeepMusicPlaying()
{
    if (Mix_PlayingMusic() || MusicList.empty())
        return;
    if (Music) {
        Mix_FreeMusic(Music);
        Music = NULL;
    }
    const char *track = MusicList[(unsigned)rand() % MusicList.size()];
    printf("Playing: %s\n", track);
    Music = Mp3Playable(track) ? Mix_LoadMUS(track) : NULL;
    if (Music)
        Mix_PlayMusic(Music, 0);
    else
        printf("Loading music failed: %s\n", Mix_GetError());
}

void MusicPlayerCycle()
{
    if (!MusicDirDone) {
        // No card at all: nothing to search, the search is over at once.
        const char *root = PlatformCardRoot();
        if (root)
            DirList.push_back(newstr(root));
        MusicDirDone = 1;
    }
    if (!MusicDirFD && !DirList.empty())
        OpenNextDir();
    if (MusicDirFD)
        ReadOneEntry();
    KeepMusicPlaying();
}

void CleanMusicPlayer()
{
    if (Music)
        Mix_FreeMusic(Music);
    if (MusicDirFD)
        closedir(MusicDirFD);
    free(CurrentDir);
    for (size_t i = 0; i < MusicList.size(); i++)
        free(MusicList[i]);
    for (size_t i = 0; i < DirList.size(); i++)
        free(DirList[i]);
    MusicDirFD = NULL;
    CurrentDir = NULL;
    Music = NULL;
    MusicList.clear();
    DirList.clear();
    SearchedDirs.clear();
}
