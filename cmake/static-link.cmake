# How the console tools (CONSOLE_TOOLS) are linked everywhere but on Windows.
# Starting the dynamic loader costs more than the whole copy does, so a tool carries its C
# library with it where the toolchain has the static libraries. Sanitizer runtimes need the
# dynamic loader: their builds turn this off.
# The static link is a static PIE, which keeps address-space layout randomisation. A toolchain
# file whose C library cannot start a static PIE (no rcrt1.o) sets STATIC_LINK_PIE to OFF, and
# the tools are then linked plain -static.
if(NOT DEFINED STATIC_LINK_PIE)
  set(STATIC_LINK_PIE ON)
endif()
if(STATIC_LINK_PIE)
  set(static_kind "static PIE")
  set(static_link_option -static-pie)
  set(static_links_result STATIC_PIE_LINKS)
else()
  set(static_kind "static program")
  set(static_link_option -static)
  set(static_links_result STATIC_PROGRAM_LINKS)
endif()
if(NOT DEFINED STATIC_LINK OR STATIC_LINK)
  include(CheckCXXSourceCompiles)
  if(STATIC_LINK_PIE)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
  endif()
  set(CMAKE_REQUIRED_LINK_OPTIONS ${static_link_option})
  check_cxx_source_compiles("#include <cstdio>\nint main() { return std::puts(\"\") < 0; }"
    ${static_links_result})
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(DEFINED STATIC_LINK AND NOT ${static_links_result})
    message(FATAL_ERROR "STATIC_LINK is ON, but a ${static_kind} does not link with this toolchain "
      "(see CMakeFiles/CMakeError.log). Install the static C library and the static C++ "
      "library (on Fedora: glibc-static and libstdc++-static), or configure with "
      "-DSTATIC_LINK=OFF.")
  elseif(NOT ${static_links_result})
    message(STATUS "A ${static_kind} does not link here (no static C or C++ library?): "
      "the tools are linked dynamically")
  endif()
endif()
if(${static_links_result})
  set(static_link_default ON)
else()
  set(static_link_default OFF)
endif()
set(STATIC_LINK ${static_link_default} CACHE BOOL "Link the C and C++ libraries into the tools")
if(STATIC_LINK)
  if(STATIC_LINK_PIE)
    set_target_properties(${CONSOLE_TOOLS} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  set(link_options ${static_link_option})
else()
  # The tools use only the C library; this keeps the C++ runtime from being loaded at every start.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:--as-needed" LINKER_TAKES_AS_NEEDED)
  set(link_options "")
  if(LINKER_TAKES_AS_NEEDED)
    set(link_options LINKER:--as-needed)
  endif()
endif()
foreach(tool IN LISTS CONSOLE_TOOLS)
  target_link_options(${tool} PRIVATE ${link_options})
endforeach()
