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
# Debian's Wine has no preloader to hold free the addresses that Wine must have. Its loader's heap,
# which Linux starts at a random place up to 1 GiB above the loader, then covers now and then the
# fixed address of Windows' shared user data, 0x7ffe0000: the process ends at once, with status 1
# and, under WINEDEBUG=-all, no word. That is about once in several thousand starts, and so once in
# some tens of runs of the suite. Without address randomization, which every process that Wine
# starts inherits, the heap starts right after the loader. Some containers forbid turning it off;
# there Wine runs as it is, and the suite can fail that way.
execute_process(COMMAND setarch -R true RESULT_VARIABLE setarch_status
  OUTPUT_QUIET ERROR_QUIET)
if(setarch_status EQUAL 0)
  set(WINE_LAUNCHER setarch -R)
else()
  set(WINE_LAUNCHER "")
  message(WARNING "setarch -R cannot turn address randomization off here: Wine will now and then "
    "fail to start a program of the Windows suite")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_LAUNCHER} env ${WINE_ENVIRONMENT} wine)
