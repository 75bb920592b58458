# What the cross toolchain files for Linux share, included by each once it has set
# CMAKE_SYSTEM_PROCESSOR and cross_triplet: Debian's g++-TRIPLET and gcc-TRIPLET, and its folders
# for them (debian-cross.cmake).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
