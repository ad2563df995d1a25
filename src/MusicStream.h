// Music tracks decoded by our own code and handed to the mixer through its
// music hook, at the mixer's own format: MP3 by libmpg123, Ogg Vorbis by
// libvorbisfile. These calls stand where the mixer's own music calls would:
// load, play once, ask whether it plays, halt, free.
#ifndef MUSICSTREAM_H
#define MUSICSTREAM_H

#include <stdint.h>

struct TMusicStream;

// Opens a track and checks it can be played; NULL when it cannot, with the
// reason in SDL_GetError(). An .ogg name means Ogg Vorbis, any other MP3.
TMusicStream *MusicLoad(const char *path);
// Plays the track once, from where it stands, in place of any other.
void MusicPlay(TMusicStream *m);
// Non-zero while a track plays and has samples left.
int MusicPlaying();
void MusicHalt();
// Halts the track first when it is the one playing.
void MusicFree(TMusicStream *m);

// The track's next n samples, mono at the mixer's rate; fewer only at its
// end, which a decoding error inside the track also is.
int MusicRead(TMusicStream *m, int16_t *out, int n);

#endif
