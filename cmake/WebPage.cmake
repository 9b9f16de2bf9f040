# SPDX-License-Identifier: GPL-2.0-or-later
# The web page: build/web holds index.html, tamo.js, tamo.wasm, tamo.gsl, the
# offline worker, the app manifest and the program's icons.
add_executable(tamo src/app/WebMain.cpp)
target_link_libraries(tamo PRIVATE tamo_program tamo_host_web tamo_layout)
# ASYNCIFY lets the program's loop stop where it waits and carry on when the
# browser calls back; page_rest is the one import that stops it.
target_link_options(tamo PRIVATE
  --no-entry
  -sASYNCIFY -sASYNCIFY_IMPORTS=['page_rest']
  -sEXPORTED_FUNCTIONS=['_tamo_run','_tamo_close']
  -sEXPORTED_RUNTIME_METHODS=['ccall','FS']
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web -sFILESYSTEM=1 -sFORCE_FILESYSTEM=1)
set_target_properties(tamo PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TAMO_WEB_OUT})

set(web ${CMAKE_SOURCE_DIR}/web)
set(page_files ${web}/index.html ${web}/sw.js ${web}/manifest.webmanifest ${TAMO_LIBRARY}
  ${TAMO_ICON_DIR}/tamo-32.png ${TAMO_ICON_DIR}/tamo-64.png ${TAMO_ICON_DIR}/tamo-128.png
  ${TAMO_ICON_DIR}/tamo-256.png ${TAMO_ICON_DIR}/tamo-512.png
  ${TAMO_ICON_DIR}/tamo-maskable-512.png)
# The page and the library change without the program changing. Once copied,
# the files are stamped with the build they make together
# (cmake/StampPage.cmake): index.html and sw.js are the stamped copies.
add_custom_target(page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAMO_WEB_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} ${TAMO_WEB_OUT}/
  COMMAND ${CMAKE_COMMAND} -DWEB=${TAMO_WEB_OUT} -DLAYOUT=${CMAKE_SOURCE_DIR}/assets/layout.json
          -P ${CMAKE_SOURCE_DIR}/cmake/StampPage.cmake
  DEPENDS tamo
  VERBATIM)
