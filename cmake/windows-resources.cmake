# Resources of the Windows .exe: its version information, made from the project's version and
# license, and its application manifest.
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

set(WINDOWS_MANIFEST ${PROJECT_SOURCE_DIR}/src/windows/control-rom-combiner.manifest)
configure_file(src/windows/control-rom-combiner.rc.in windows/control-rom-combiner.rc @ONLY)
set(windows_resources ${PROJECT_BINARY_DIR}/windows/control-rom-combiner.rc)
# The compiler of resources does not report the files that a script embeds.
set_source_files_properties(${windows_resources} PROPERTIES OBJECT_DEPENDS ${WINDOWS_MANIFEST})
target_sources(control-rom-combiner PRIVATE ${windows_resources})
