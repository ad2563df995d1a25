// The machine of the ARM test programs of the portable core: headless.
// Upper memory is any 32 MB the process owns, as on the desktop; shown
// frames go nowhere.
#include "Platform.h"
#include "GP2xUpperMemory.h"

#include <sys/mman.h>

void *PlatformMapUpperMem(int *fd)
{
    static void *window;
    *fd = -1;
    if (!window) {
        window = mmap(NULL, UPPER_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (window == MAP_FAILED)
            window = NULL;
    }
    return window;
}

void PlatformUnmapUpperMem(int fd) {}
void PlatformPresent(const uint16_t *frame) {}
