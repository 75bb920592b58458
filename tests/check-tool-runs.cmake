cmake_minimum_required(VERSION 3.22)
# Runs the tool, under the emulator where there is one, in an empty folder, where it must end with
# its own status and message for dumps that are missing: anything else means that the tool is not
# there or the emulator does not really run it. COMBINER_TOOL (or the variable that TOOL_VARIABLE
# names, for control-rom-check COMBINER_CHECK_TOOL) and COMBINER_TOOL_PREFIX in the environment
# name another tool and prefix, as they do for the cases. EXPECTED_STATUS and EXPECTED_MESSAGE, the
# last line on standard error, are the combiner's unless given.
# cmake -DTOOL=<tool> [-DTOOL_VARIABLE=<variable>] [-DEXPECTED_STATUS=<status>]
#   [-DEXPECTED_MESSAGE=<line>] -DSCRATCH=<empty folder to make>
#   -P check-tool-runs.cmake -- <emulator words>
if(NOT TOOL_VARIABLE)
  set(TOOL_VARIABLE COMBINER_TOOL)
endif()
if(NOT DEFINED EXPECTED_STATUS)
  set(EXPECTED_STATUS 1)
endif()
if(NOT DEFINED EXPECTED_MESSAGE)
  set(EXPECTED_MESSAGE "MT32A.BIN or MT32B.BIN not found.")
endif()
string(REGEX REPLACE "([][.*+?^$()|\\])" "\\\\\\1" message_pattern "${EXPECTED_MESSAGE}")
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
if(NOT status STREQUAL "${EXPECTED_STATUS}" OR NOT error_lines MATCHES "(^|\n)${message_pattern}\n?$")
  message(FATAL_ERROR "the tool ${TOOL} does not run${under}: in an empty "
    "folder it gave exit status ${status}, standard output [${output}] and standard error "
    "[${error}], instead of exit status ${EXPECTED_STATUS} and \"${EXPECTED_MESSAGE}\"")
endif()
message(STATUS "the tool ${TOOL} runs${under}")
