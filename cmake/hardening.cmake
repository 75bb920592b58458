# Compiler and linker hardening of each console tool (CONSOLE_TOOLS), as Debian's hardening=+all
# and the OpenSSF compiler hardening guide have it. Each flag is tried first, so that a compiler
# or linker that lacks one still builds the tools, without it. A flag is tried with warnings as
# errors: clang takes a flag of another processor, such as -mbranch-protection on x86-64, and
# then warns at every compile that it is unused.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
set(CMAKE_REQUIRED_FLAGS -Werror)

# Gives every tool the compile or link options (KIND compile or link). They are passed on as one
# argument, as a generator expression that holds a list must be.
function(harden_tools kind)
  foreach(tool IN LISTS CONSOLE_TOOLS)
    cmake_language(CALL target_${kind}_options ${tool} PRIVATE "${ARGN}")
  endforeach()
endfunction()
# Adds each flag of KIND (compile, or link: given as LINKER:... or as compiler driver flags) that
# the compiler or the linker takes; the result of each try is cached under a name made from the
# flag.
function(harden kind)
  foreach(flag ${ARGN})
    string(REGEX REPLACE "^(LINKER:)?-+" "" name "${flag}")
    if(kind STREQUAL compile)
      string(MAKE_C_IDENTIFIER "CXX_TAKES_${name}" result)
      check_cxx_compiler_flag(${flag} ${result})
    else()
      string(MAKE_C_IDENTIFIER "LINKER_TAKES_${name}" result)
      check_linker_flag(CXX ${flag} ${result})
    endif()
    if(${result})
      harden_tools(${kind} ${flag})
    endif()
  endforeach()
endfunction()

# No path of the build machine goes into a tool, so that builds in two folders give one binary.
check_cxx_compiler_flag(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. CXX_TAKES_FILE_PREFIX_MAP)
if(CXX_TAKES_FILE_PREFIX_MAP)
  harden_tools(compile -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
endif()

if(WIN32)
  # MinGW-w64 takes the stack canary's code and its random seed from libssp, which the driver adds
  # to the link when it is given the flag there too; the seed makes the .exe import ADVAPI32.dll.
  check_cxx_compiler_flag(-fstack-protector-strong CXX_TAKES_fstack_protector_strong)
  check_linker_flag(CXX -fstack-protector-strong LINKER_TAKES_fstack_protector_strong)
  if(CXX_TAKES_fstack_protector_strong AND LINKER_TAKES_fstack_protector_strong)
    harden_tools(compile -fstack-protector-strong)
    harden_tools(link -fstack-protector-strong)
  endif()
  # ASLR with a high-entropy base and DEP (--dynamicbase, --high-entropy-va, --nxcompat) are the
  # linker's default already. _FORTIFY_SOURCE is left out: MinGW-w64's C library does nothing
  # with it.
  # The PE header holds a time of the link, which the linker takes from SOURCE_DATE_EPOCH: the
  # link alone is given the release date there, so that the .exe is the same whenever it is
  # built. Where no date command can tell the date's seconds, the header holds no time at all.
  execute_process(COMMAND date -u -d "${RELEASE_DATE}" +%s OUTPUT_VARIABLE release_epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_failed ERROR_QUIET)
  if(date_failed STREQUAL "0")
    set_property(TARGET ${CONSOLE_TOOLS}
      PROPERTY CXX_LINKER_LAUNCHER env SOURCE_DATE_EPOCH=${release_epoch})
  else()
    harden(link LINKER:--no-insert-timestamp)
  endif()
  unset(CMAKE_REQUIRED_FLAGS)
  return()
endif()

# -fcf-protection (IBT and shadow stacks) is x86's, -mbranch-protection (BTI and PAC) arm64's;
# each other compiler refuses them, and the armel one both.
harden(compile -fstack-protector-strong -fstack-clash-protection -fcf-protection
  -mbranch-protection=standard -D_GLIBCXX_ASSERTIONS)
harden(link LINKER:-z,relro,-z,now LINKER:-z,noexecstack)

# _FORTIFY_SOURCE=3 checks more calls than 2 does, where the C library and the compiler know it;
# glibc reports the level that it applies. It needs optimisation, without which glibc warns, so
# it is left out of Debug builds and builds of no type. Any level that the compiler itself sets
# is undefined first, since defining it again would warn.
set(fortify_test "#include <cstdio>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < LEVEL
#error the C library does not apply this level
#endif
int main() { return std::puts(\"\") < 0; }")
foreach(level 3 2)
  set(CMAKE_REQUIRED_FLAGS "-Werror -O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level} -DLEVEL=${level}")
  check_cxx_source_compiles("${fortify_test}" FORTIFY_SOURCE_${level})
  if(FORTIFY_SOURCE_${level})
    harden_tools(compile
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${level}>")
    break()
  endif()
endforeach()
unset(CMAKE_REQUIRED_FLAGS)
