# Read by cpack once per generator. A Debian package lives under /usr and carries its own forms of
# the manual page and the license, and a changelog, instead of the archives' plain ones.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The build folder and project of the default entry, which installs the default components.
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 1 project)
  set(CPACK_INSTALL_CMAKE_PROJECTS ${project} tool / ${project} deb /)
endif()
