// The ARM test programs start as the game does, less SDL: the display
// backend, upper memory and the sine table.
#include <gtest/gtest.h>

#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Vector.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    InitGP2xSurface();
    InitUpperMem();
    LoadSinCosTable();
    return RUN_ALL_TESTS();
}
