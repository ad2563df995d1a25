// Background music: searches the memory card a little every frame and keeps
// a randomly chosen track playing.
#ifndef MUSIC_H
#define MUSIC_H

#include <dirent.h>
#include <stdint.h>
#include <vector>

#include "MusicStream.h"

extern std::vector<char *> MusicList;   // tracks found so far, in the order found
extern std::vector<char *> DirList;     // folders still to search; a stack
extern int32_t MusicDirDone;            // non-zero once the card's root was queued
extern char *CurrentDir;                // the folder being read, or NULL
extern DIR *MusicDirFD;                 // its handle, or NULL between folders
extern TMusicStream *Music;             // the track loaded last, or NULL

void MusicPlayerCycle();
void CleanMusicPlayer();
char *newstr(const char *text);

#endif
