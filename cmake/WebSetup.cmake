# SPDX-License-Identifier: GPL-2.0-or-later
# The web page's build (the web preset): the program and its emulated PC
# compiled to WebAssembly with emscripten. Nothing is downloaded: no
# emscripten port is used. The ROM fonts, the icons and tamo.gsl are made by
# native tools, so they come from the native build (make build) the page is
# built beside.
set(TAMO_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "The native build folder (its generated fonts, icons and tamo.gsl)")
set(TAMO_WEB_OUT ${TAMO_NATIVE_BUILD}/web CACHE PATH "Where the page's files go")
set(TAMO_FONT_SOURCE ${TAMO_NATIVE_BUILD}/generated/RomFonts.cpp)
set(TAMO_LIBRARY ${TAMO_NATIVE_BUILD}/bin/tamo.gsl)
set(TAMO_ICON_DIR ${TAMO_NATIVE_BUILD}/icons)
foreach(needed ${TAMO_FONT_SOURCE} ${TAMO_LIBRARY} ${TAMO_ICON_DIR}/tamo-32.png)
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "${needed} is missing: build the native program first (make build)")
  endif()
endforeach()

# The program throws and catches C++ exceptions, which emscripten leaves out
# unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# -O2: after the ASYNCIFY pass it is as small as -Oz, and it reaches the first
# frame twice as fast (bench/README.md).
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
