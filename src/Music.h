// Background music: searches the memory card a little every frame and keeps
// a randomly chosen track playing.
#ifndef MUSIC_H
#define MUSIC_H

void MusicPlayerCycle();
void CleanMusicPlayer();
char *newstr(const char *text);

#endif
