# What is installed, and the packages CPack makes of it.
# The one release date: the manual page and the Debian changelog both show it.
set(RELEASE_DATE 2026-12-22)
set(man_page ${CMAKE_CURRENT_BINARY_DIR}/doc/control-rom-combiner.1)
configure_file(doc/control-rom-combiner.1.in ${man_page} @ONLY)
set(CPACK_PACKAGE_CONTACT
  "The control-rom-combiner authors <maintainers@users.noreply.c-seed-08eda559.example>")

if(WIN32)
  # A Windows user unpacks the ZIP into one folder and reads its texts in Notepad.
  install(TARGETS control-rom-combiner RUNTIME DESTINATION . COMPONENT tool)
  foreach(text README.md LICENSE)
    file(READ ${text} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    get_filename_component(name ${text} NAME_WE)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.txt "${content}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.txt DESTINATION . COMPONENT tool)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md LICENSE)
else()
  install(TARGETS control-rom-combiner RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT docs)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  # The Debian package has documentation of its own, which only cpack -G DEB installs (see
  # packaging/cpack-generators.cmake): the license in Debian's machine-readable form, and the
  # manual page and a changelog compressed without name or time stamp, so that a rebuild gives
  # the same bytes.
  file(READ LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
  set(COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
  string(REGEX REPLACE ".*\n(Permission is hereby granted)" "\\1" LICENSE_TERMS "${license}")
  string(STRIP "${LICENSE_TERMS}" LICENSE_TERMS)
  string(REPLACE "\n\n" "\n.\n" LICENSE_TERMS "${LICENSE_TERMS}")
  string(REPLACE "\n" "\n " LICENSE_TERMS "${LICENSE_TERMS}")
  configure_file(packaging/copyright.in packaging/copyright @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)

  execute_process(COMMAND date -u -R -d ${RELEASE_DATE}
    OUTPUT_VARIABLE CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
  configure_file(packaging/changelog.in ${changelog} @ONLY)
  foreach(text ${man_page} ${changelog})
    execute_process(COMMAND gzip -9 -n -c ${text} OUTPUT_FILE ${text}.gz COMMAND_ERROR_IS_FATAL ANY)
  endforeach()

  install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright ${changelog}.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
  if(STATIC_LINK)
    install(FILES packaging/lintian-overrides RENAME ${PROJECT_NAME}
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT deb EXCLUDE_FROM_ALL)
  endif()
endif()

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Builds the MT32 control ROM image from the dumps of its two chips")
set(CPACK_STRIP_FILES ON)
# The archives unpack straight into an install prefix, such as /usr/local.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
if(NOT WIN32)
  # Else the archives for x86-64 and for arm64 would have one name.
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack-generators.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The control ROM of an MT32 device is split over two chips, each holding
every other byte of it. This tool reads their dumps from the current
directory, MT32A.BIN for the even bytes and MT32B.BIN for the odd ones, and
interleaves them into MT32_CONTROL.ROM, the 65,536-byte image.")
# dpkg names the architecture of the machine that runs cpack, which a cross build is not for.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
# A statically linked tool depends on no library package.
if(NOT STATIC_LINK)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
