#include "Platform.h"

const char *PlatformCardRoot()
{
    return "/mnt/sd";
}
