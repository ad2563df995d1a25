#include "Music.h"

#include <stdlib.h>
#include <string.h>

char *newstr(const char *text)
{
    size_t n = strlen(text) + 1;
    char *p = (char *)malloc(n);
    memcpy(p, text, n);
    return p;
}

void MusicPlayerCycle() {}
void CleanMusicPlayer() {}
