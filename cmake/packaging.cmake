# What is installed, and the files that packaging/release packs with it.
# The one release date: the manual page and the Debian changelog show it, and packaging/release
# reads it from this line for every time stamp of a release.
set(RELEASE_DATE 2026-12-22)
# Each console tool's manual page.
set(man_pages "")
foreach(tool IN LISTS CONSOLE_TOOLS)
  configure_file(doc/${tool}.1.in doc/${tool}.1 @ONLY)
  list(APPEND man_pages ${CMAKE_CURRENT_BINARY_DIR}/doc/${tool}.1)
endforeach()
set(PACKAGE_MAINTAINER
  "The control-rom-combiner authors <maintainers@users.noreply.c-seed-08eda559.example>")

if(WIN32)
  # A Windows user unpacks the ZIP into one folder and reads its texts in Notepad.
  install(TARGETS ${CONSOLE_TOOLS} RUNTIME DESTINATION . COMPONENT tool)
  # The texts carry Windows line ends, for Notepad; the README is one for Windows users.
  function(install_windows_text source name)
    file(READ ${source} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name} "${content}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name} DESTINATION . COMPONENT tool)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endfunction()
  install_windows_text(doc/README-windows.txt README.txt)
  install_windows_text(LICENSE LICENSE.txt)
else()
  install(TARGETS ${CONSOLE_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT docs)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  # The Debian package has documentation of its own, which only the deb component installs: the
  # license in Debian's machine-readable form, and the manual pages and a changelog compressed
  # without name or time stamp, so that a rebuild gives the same bytes. Its control file is
  # completed by packaging/release, which knows the architecture and the installed size.
  file(READ LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
  set(COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
  string(REGEX REPLACE ".*\n(Permission is hereby granted)" "\\1" LICENSE_TERMS "${license}")
  string(STRIP "${LICENSE_TERMS}" LICENSE_TERMS)
  string(REPLACE "\n\n" "\n.\n" LICENSE_TERMS "${LICENSE_TERMS}")
  string(REPLACE "\n" "\n " LICENSE_TERMS "${LICENSE_TERMS}")
  configure_file(packaging/copyright.in packaging/copyright @ONLY)
  configure_file(packaging/control.in packaging/control @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)

  execute_process(COMMAND date -u -R -d ${RELEASE_DATE}
    OUTPUT_VARIABLE CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
  configure_file(packaging/changelog.in ${changelog} @ONLY)
  foreach(text ${man_pages} ${changelog})
    execute_process(COMMAND gzip -9 -n -c ${text} OUTPUT_FILE ${text}.gz COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  list(TRANSFORM man_pages APPEND .gz OUTPUT_VARIABLE compressed_pages)

  install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright ${changelog}.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
endif()
