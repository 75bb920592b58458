# What the cross toolchain files share, included by each once it has set cross_triplet: Debian
# installs a cross toolchain's headers and libraries under /usr/TRIPLET, where CMake then looks
# for them alone, while the programs it runs are this machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
