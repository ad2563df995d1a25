// Pieces of the desktop platform that only the desktop platform uses.
#ifndef HOST_H
#define HOST_H

void PlatformToggleFullscreen();

#endif
