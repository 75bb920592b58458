# What is installed, and the packages CPack makes of it.
set(RELEASE_DATE 2026-12-22)
configure_file(doc/control-rom-combiner.1.in doc/control-rom-combiner.1 @ONLY)
install(TARGETS control-rom-combiner RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32)
  install(FILES README.md DESTINATION .)
else()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/control-rom-combiner.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Builds the MT32 control ROM image from the dumps of its two chips")
# The archives unpack straight into an install prefix, such as /usr/local.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
