# Cross-compiles for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the results run here
# under qemu-user, named as the emulator so that nothing depends on a binfmt_misc registration.
# Both the tool and the test program are linked statically, so qemu needs no ARM sysroot.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
