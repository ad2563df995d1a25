# Cross-compiling for 32-bit ARM with Debian's arm-linux-gnueabi toolchain
# (soft float, little endian). Our own code is built for the console's
# processor generation, ARMv4T in ARM state; the toolchain's libraries are
# ARMv5TE, so the programs run under qemu-arm with an ARM926 core.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_C_FLAGS_INIT "-marm -march=armv4t -mtune=arm920t")
set(CMAKE_CXX_FLAGS_INIT "-marm -march=armv4t -mtune=arm920t")

set(PP_ARM_SYSROOT /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH ${PP_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static -cpu arm926 -L ${PP_ARM_SYSROOT})
