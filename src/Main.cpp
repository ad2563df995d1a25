#include "Main.h"

#ifndef PP_NO_ENTRY
int main(int argc, char **argv)
{
    return 0;
}
#endif
