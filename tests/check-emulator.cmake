cmake_minimum_required(VERSION 3.22)
# Runs the tool under the emulator in an empty folder, where it must say that the dumps are
# missing: anything else means that the emulator does not really run it.
# cmake -DTOOL=<tool> -DSCRATCH=<empty folder to make> -P check-emulator.cmake -- <emulator words>
set(emulator "")
set(collecting OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(collecting)
    list(APPEND emulator "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(collecting ON)
  endif()
endforeach()
list(JOIN emulator " " emulator_words)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND ${emulator} "${TOOL}"
  WORKING_DIRECTORY "${SCRATCH}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
file(REMOVE_RECURSE "${SCRATCH}")

# Wine's .exe ends its lines with CR LF; an emulator may put lines of its own in front.
string(REPLACE "\r" "" error_lines "${error}")
if(NOT status STREQUAL "1" OR NOT error_lines MATCHES "(^|\n)MT32A\\.BIN or MT32B\\.BIN not found\\.\n?$")
  message(FATAL_ERROR "the emulator ${emulator_words} cannot run the tool ${TOOL}: in an empty "
    "folder it gave exit status ${status}, standard output [${output}] and standard error "
    "[${error}], instead of exit status 1 and \"MT32A.BIN or MT32B.BIN not found.\"")
endif()
message(STATUS "${emulator_words} runs ${TOOL}")
