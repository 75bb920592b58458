# The web page's browser tests, which cmake/web.cmake includes where the suite is built: the
# page (${page}) in Chromium, Firefox and WebKitGTK, driven by browser-test.js.

# The browser tests run Debian's browsers, driven by puppeteer-core, and check the page with
# axe-core, whose exact versions and dependencies tests/web/package-lock.json pins. npm installs them
# into the build folder, as a copy of the two files there, and runs no install script of any
# package.
find_program(NPM npm REQUIRED)
find_program(CHROMIUM chromium REQUIRED)
find_program(FIREFOX firefox-esr REQUIRED)
set(driver ${CMAKE_CURRENT_BINARY_DIR}/test-driver)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package.json ${driver}/package.json COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package-lock.json ${driver}/package-lock.json COPYONLY)
add_custom_command(OUTPUT ${driver}/installed
  COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${driver}/installed
  DEPENDS ${driver}/package.json ${driver}/package-lock.json
  WORKING_DIRECTORY ${driver}
  COMMENT "Installing the browser tests' driver with npm ci"
  VERBATIM)
add_custom_target(test-driver ALL DEPENDS ${driver}/installed)
foreach(browser chromium firefox)
  string(TOUPPER ${browser} program)
  add_test(NAME page-in-${browser}
    COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/browser-test.js
      ${browser} ${${program}} ${page})
endforeach()
# WebKitGTK's MiniBrowser, driven by WebKitWebDriver (webkit2gtk-driver), has no headless mode
# that its driver can start: it runs on a display of xvfb-run's, large enough for any window
# the tests ask for. MiniBrowser lies in WebKitGTK's own folder, under the multiarch one.
find_program(WEBKIT_WEBDRIVER WebKitWebDriver REQUIRED)
find_program(XVFB_RUN xvfb-run REQUIRED)
# xvfb-run needs xauth, which xvfb only recommends.
find_program(XAUTH xauth REQUIRED)
file(GLOB webkit_folders /usr/lib/*/webkit2gtk-4.1 /usr/libexec/webkit2gtk-4.1)
find_program(MINIBROWSER MiniBrowser PATHS ${webkit_folders} NO_DEFAULT_PATH REQUIRED)
add_test(NAME page-in-webkit
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1200x24"
    ${NODE} ${CMAKE_CURRENT_LIST_DIR}/browser-test.js
      webkit ${MINIBROWSER} ${page} ${WEBKIT_WEBDRIVER})
set_tests_properties(page-in-chromium page-in-firefox page-in-webkit PROPERTIES
  ENVIRONMENT NODE_PATH=${driver}/node_modules TIMEOUT 300)
