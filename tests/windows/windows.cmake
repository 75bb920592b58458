# Cases that only a Windows build has.

# Reads what a running program's console window shows, for the double-click case.
add_executable(windows-console-text ${CMAKE_CURRENT_LIST_DIR}/windows-console-text.cpp)
add_warnings(windows-console-text)
target_link_options(windows-console-text PRIVATE -static)

# Each console tool, double-clicked.
add_test(NAME windows-double-click
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows-double-click.sh
    $<TARGET_FILE:control-rom-combiner> $<TARGET_FILE:control-rom-check>
    $<TARGET_FILE:control-rom-split> $<TARGET_FILE:windows-console-text>
    ${CMAKE_CROSSCOMPILING_EMULATOR})
# It fails, saying what to install, where no virtual display or xdotool is installed.
set_tests_properties(windows-double-click PROPERTIES
  TIMEOUT 300 ENVIRONMENT "${WINE_ENVIRONMENT}" ${emulator_fixture})

# Ctrl-C while the image is being written, which Wine delivers for a SIGINT.
add_test(NAME windows-interrupt
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows-interrupt.sh
    $<TARGET_FILE:control-rom-combiner> ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(windows-interrupt PROPERTIES TIMEOUT 120 ENVIRONMENT "${WINE_ENVIRONMENT}"
  ${emulator_fixture})

# A full disk under Wine: a tmpfs in a mount namespace of its own, which needs root. It skips,
# saying why, where mounting is not permitted, and fails where a tool it needs is missing. It makes
# a Wine prefix of its own.
add_test(NAME windows-full-disk
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows-full-disk.sh
    $<TARGET_FILE:control-rom-combiner> ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(windows-full-disk PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 300 ENVIRONMENT "${WINE_ENVIRONMENT}" ${emulator_fixture})
# The same for control-rom-split, whose second chip file's temporary file finds the disk full.
add_test(NAME windows-full-disk-split
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows-full-disk.sh
    $<TARGET_FILE:control-rom-split> ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(windows-full-disk-split PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 300 ENVIRONMENT "${WINE_ENVIRONMENT}" ${emulator_fixture})

# control-rom-check given further reads whose names lie outside the ANSI code page.
add_test(NAME windows-unicode-read
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows-unicode-read.sh
    $<TARGET_FILE:control-rom-check> ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(windows-unicode-read PROPERTIES TIMEOUT 180 ENVIRONMENT "${WINE_ENVIRONMENT}"
  ${emulator_fixture})
