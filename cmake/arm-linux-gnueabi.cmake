# Cross-compiles for 32-bit ARM Linux with Debian's g++-arm-linux-gnueabi (armel: ARMv5TE, soft
# float), whose programs run on every ARM Linux from ARMv6 on, the first Raspberry Pis and any
# 32-bit Raspberry Pi OS among them; an armhf build needs ARMv7 and dies on an ARMv6 Pi. The
# results run here under qemu-user emulating the ARMv6 of those Pis, named as the emulator so
# that nothing depends on a binfmt_misc registration. Both the tool and the test program are
# linked statically, so qemu needs no ARM sysroot and a Pi needs no armel C library.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(cross_triplet arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# Debian's armel C library has no rcrt1.o, the start-up code of a static PIE, and a dynamic armel
# program asks for a loader that Raspberry Pi OS (armhf) does not have: the tool is linked plain
# -static.
set(STATIC_LINK_PIE OFF)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm1176)
