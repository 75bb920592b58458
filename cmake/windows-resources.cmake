# Resources of each tool's Windows .exe: its version information, made from its name and
# description and the project's version and license, and its application manifest.
enable_language(RC)

# The notice that the license file carries, so that the two never differ.
set(WINDOWS_COPYRIGHT "Copyright (c) 2026 The control-rom-combiner authors")
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_lines REGEX "^Copyright ")
  if(copyright_lines)
    list(GET copyright_lines 0 WINDOWS_COPYRIGHT)
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
endif()
# A double quote ends a string of a resource script; two stand for one.
string(REPLACE "\"" "\"\"" WINDOWS_COPYRIGHT "${WINDOWS_COPYRIGHT}")

# One manifest serves every tool: it names no tool.
set(WINDOWS_MANIFEST ${PROJECT_SOURCE_DIR}/src/windows/tool.manifest)
foreach(tool IN LISTS CONSOLE_TOOLS)
  set(TOOL_NAME ${tool})
  set(TOOL_DESCRIPTION "${${tool}_DESCRIPTION}")
  if(TOOL_DESCRIPTION STREQUAL "")
    message(FATAL_ERROR "${tool} has no ${tool}_DESCRIPTION for its .exe's file properties")
  endif()
  set(windows_resources ${PROJECT_BINARY_DIR}/windows/${tool}.rc)
  configure_file(src/windows/tool.rc.in ${windows_resources} @ONLY)
  # The compiler of resources does not report the files that a script embeds.
  set_source_files_properties(${windows_resources} PROPERTIES OBJECT_DEPENDS ${WINDOWS_MANIFEST})
  target_sources(${tool} PRIVATE ${windows_resources})
endforeach()
