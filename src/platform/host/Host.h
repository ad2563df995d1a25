// Pieces of the desktop platform that only the desktop platform uses, and
// the browser machine, which shares its input mapping.
#ifndef HOST_H
#define HOST_H

void PlatformToggleFullscreen();

#endif
