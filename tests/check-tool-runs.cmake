cmake_minimum_required(VERSION 3.22)
# Runs the tool, under the emulator where there is one, in an empty folder, where it must say that
# the dumps are missing: anything else means that the tool is not there or the emulator does not
# really run it. COMBINER_TOOL (or the variable that TOOL_VARIABLE names, for control-rom-check
# COMBINER_CHECK_TOOL) and COMBINER_TOOL_PREFIX in the environment name another tool and prefix, as
# they do for the cases.
# EXPECTED_MESSAGE is what a tool that reads no dumps says there instead (control-rom-split).
# cmake -DTOOL=<tool> [-DTOOL_VARIABLE=<variable>] [-DEXPECTED_MESSAGE=<message>]
#   -DSCRATCH=<empty folder to make> -P check-tool-runs.cmake -- <emulator words>
if(NOT TOOL_VARIABLE)
  set(TOOL_VARIABLE COMBINER_TOOL)
endif()
if(NOT EXPECTED_MESSAGE)
  set(EXPECTED_MESSAGE "MT32A.BIN or MT32B.BIN not found.")
endif()
string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" expected_pattern "${EXPECTED_MESSAGE}")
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
if(DEFINED ENV{COMBINER_TOOL_PREFIX})
  separate_arguments(emulator UNIX_COMMAND "$ENV{COMBINER_TOOL_PREFIX}")
endif()
list(JOIN emulator " " emulator_words)
set(under "")
if(emulator_words)
  set(under " under ${emulator_words}")
endif()
if(NOT "$ENV{${TOOL_VARIABLE}}" STREQUAL "")
  # The cases take a relative path from the folder they run in, which is this one.
  get_filename_component(TOOL "$ENV{${TOOL_VARIABLE}}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  if(NOT EXISTS "${TOOL}" OR IS_DIRECTORY "${TOOL}")
    message(FATAL_ERROR "${TOOL_VARIABLE} names no file: $ENV{${TOOL_VARIABLE}} (taken as ${TOOL}; "
      "give its absolute path)")
  endif()
endif()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND ${emulator} "${TOOL}"
  WORKING_DIRECTORY "${SCRATCH}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
file(REMOVE_RECURSE "${SCRATCH}")

# Wine's .exe ends its lines with CR LF; an emulator may put lines of its own in front.
string(REPLACE "\r" "" error_lines "${error}")
if(NOT status STREQUAL "1" OR NOT error_lines MATCHES "(^|\n)${expected_pattern}\n?$")
  message(FATAL_ERROR "the tool ${TOOL} does not run${under}: in an empty "
    "folder it gave exit status ${status}, standard output [${output}] and standard error "
    "[${error}], instead of exit status 1 and \"${EXPECTED_MESSAGE}\"")
endif()
message(STATUS "the tool ${TOOL} runs${under}")
