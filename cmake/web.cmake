# The tool as one web page that works offline: src/combiner_main.cpp and the POSIX platform file,
# compiled to WebAssembly by emscripten, run by the page's script over an in-memory folder. The
# page's own files are in web/, its browser tests and their driver's package files in tests/web/.

# emcc runs its JavaScript optimiser under node, with Debian's acorn module from /usr/share/nodejs,
# where only Debian's own node looks. Set for the link itself, so that a build with a node from
# elsewhere links too, and under a bare environment (packaging/release) as well.
set_property(TARGET control-rom-combiner
  PROPERTY CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
# The page is loaded whole before it is ready, so its size is what counts, not the speed of a
# run that moves 64 KiB: optimised for size, with emscripten's small allocator, the glue taking
# only what the page hands it, and no errno of the JavaScript side nor longjmp, which the tool
# does not use. The last -O given wins over the build type's.
target_compile_options(control-rom-combiner PRIVATE -Oz)
target_link_options(control-rom-combiner PRIVATE
  -Oz -sMALLOC=emmalloc "-sINCOMING_MODULE_JS_API=[instantiateWasm,print,printErr]"
  -sSUPPORT_LONGJMP=0)
# From 3.1.52 on (Debian 13 has 3.1.69) the JavaScript side sets no errno at all, and the setting
# is deprecated, with a warning.
if(EMSCRIPTEN_VERSION VERSION_LESS 3.1.52)
  target_link_options(control-rom-combiner PRIVATE -sSUPPORT_ERRNO=0)
endif()
# Each run is a fresh instance of the module, made by createCombiner and ended with the tool: a
# message without a line end is only written out when the runtime exits, and a second main() on
# one instance would find the last run's files and streams. The page hands over the wasm itself
# (emscripten's single-file mode would fetch a data: URL, which the page's policy forbids), and no
# code is made from strings at run time, which the policy forbids too.
# The page also checks the dumps, with the same C++ as control-rom-check, in the run's instance
# before main(): it hands the dumps over in buffers from _malloc, through HEAPU8, and reads the
# findings' text with UTF8ToString.
# It makes the chip files of an image too, with the same C++ as control-rom-split, in an instance
# of its own that runs no main().
target_sources(control-rom-combiner PRIVATE src/web_check.cpp src/dump_check.cpp
  src/read_check.cpp src/web_split.cpp src/chip_files.cpp)
target_link_options(control-rom-combiner PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createCombiner -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_check_dumps_for_page,_add_read_for_page,_read_matches_for_page,_differing_places_for_page,_no_fault_line_for_page,_split_image_for_page,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,callMain,UTF8ToString,HEAPU8 -sDYNAMIC_EXECUTION=0)

find_program(NODE NAMES node nodejs REQUIRED)
set(page ${CMAKE_CURRENT_BINARY_DIR}/control-rom-combiner.html)
set(page_sources web/page.html web/page.css web/page.js web/make-page.js)
add_custom_command(OUTPUT ${page}
  COMMAND ${NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/make-page.js $<TARGET_FILE:control-rom-combiner>
    $<TARGET_FILE_DIR:control-rom-combiner>/control-rom-combiner.wasm ${page}
  DEPENDS control-rom-combiner ${page_sources}
  COMMENT "Writing the page control-rom-combiner.html"
  VERBATIM)
add_custom_target(page ALL DEPENDS ${page})

if(BUILD_TESTING)
  # The page's browser tests, registered beside them, as tests/windows/windows.cmake registers the
  # Windows build's own.
  include(tests/web/web.cmake)
endif()
