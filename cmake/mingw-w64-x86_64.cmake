# Cross-compiles for 64-bit Windows with Debian's MinGW-w64, in its POSIX-threads flavour, which
# has the std::mutex that GoogleTest needs; the results run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(cross_triplet x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Wine's own diagnostics (no 32-bit Wine, no display) would mix with what the tool writes, and its
# prefix would be made in the user's home: unless WINEPREFIX is set, the build's Wine keeps its
# prefix in the build folder, stays quiet, and adds no menu entries to the user's desktop.
if(DEFINED ENV{WINEPREFIX})
  set(WINE_PREFIX $ENV{WINEPREFIX})
else()
  set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
set(WINE_ENVIRONMENT WINEPREFIX=${WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${WINE_ENVIRONMENT} wine)
