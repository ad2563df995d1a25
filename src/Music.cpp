// The music player has no thread of its own: the loops call MusicPlayerCycle
// once a frame, and each call reads at most one entry of the card, so the
// search costs no frame more than a stat, and music starts as soon as the
// first track has been found.
#include "Music.h"
#include "Platform.h"

#include <SDL_mixer.h>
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
TMusicStream *Music = NULL;

// Folders already opened, by device and inode: symbolic links may lead back
// to a folder searched before, and would otherwise send the search round
// in circles for ever.
struct TDirId {
    dev_t Dev;
    ino_t Ino;
};
static std::vector<TDirId> SearchedDirs;

// Tracks that failed to load, by their place in MusicList: they are not
// tried again until the card is searched afresh, so a bad file costs one
// line, not one a frame.
static std::vector<uint8_t> TrackFailed;
static size_t FailedCount;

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
        TrackFailed.push_back(0);
        printf("FILE: %s\n", path);
    }
}

static void KeepMusicPlaying()
{
    // With every track found failed, the player rests.
    if (MusicPlaying() || MusicList.size() == FailedCount)
        return;
    if (Music) {
        MusicFree(Music);
        Music = NULL;
    }
    // The pick among the tracks still worth trying: while none has failed,
    // any found track.
    size_t pick = (unsigned)rand() % (MusicList.size() - FailedCount), i = 0;
    for (;; i++)
        if (!TrackFailed[i] && pick-- == 0)
            break;
    const char *track = MusicList[i];
    printf("Playing: %s\n", track);
    Music = MusicLoad(track);
    if (Music) {
        MusicPlay(Music);
    } else {
        printf("Loading music failed: %s\n", Mix_GetError());
        TrackFailed[i] = 1;
        FailedCount++;
    }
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
    MusicFree(Music);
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
    TrackFailed.clear();
    FailedCount = 0;
}
