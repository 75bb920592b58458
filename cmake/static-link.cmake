# How the tool is linked everywhere but on Windows.
# Starting the dynamic loader costs more than the whole copy does, so the tool carries its C
# library with it where the toolchain has the static libraries. Sanitizer runtimes need the
# dynamic loader: their builds turn this off.
if(NOT DEFINED STATIC_LINK OR STATIC_LINK)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("#include <cstdio>\nint main() { return std::puts(\"\") < 0; }"
    STATIC_PIE_LINKS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(DEFINED STATIC_LINK AND NOT STATIC_PIE_LINKS)
    message(FATAL_ERROR "STATIC_LINK is ON, but a static PIE does not link with this toolchain "
      "(see CMakeFiles/CMakeError.log). Install the static C library and the static C++ "
      "library (on Fedora: glibc-static and libstdc++-static), or configure with "
      "-DSTATIC_LINK=OFF.")
  elseif(NOT STATIC_PIE_LINKS)
    message(STATUS "A static PIE does not link here (no static C or C++ library?): "
      "control-rom-combiner is linked dynamically")
  endif()
endif()
if(STATIC_PIE_LINKS)
  set(static_link_default ON)
else()
  set(static_link_default OFF)
endif()
set(STATIC_LINK ${static_link_default} CACHE BOOL "Link the C and C++ libraries into the tool")
if(STATIC_LINK)
  set_target_properties(control-rom-combiner PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_options(control-rom-combiner PRIVATE -static-pie)
else()
  # The tool uses only the C library; this keeps the C++ runtime from being loaded at every start.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:--as-needed" LINKER_TAKES_AS_NEEDED)
  if(LINKER_TAKES_AS_NEEDED)
    target_link_options(control-rom-combiner PRIVATE LINKER:--as-needed)
  endif()
endif()
