# SPDX-License-Identifier: GPL-2.0-or-later
# The emulated BIOS's ROM fonts are converted at build time from the PC fonts of
# Debian's console-data package; no font data is kept in the tree.
set(TAMO_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "Folder of the console-data PSF fonts")
set(TAMO_FONT_8X16 ${TAMO_CONSOLE_FONTS}/default8x16.psf.gz)
set(TAMO_FONT_8X14 ${TAMO_CONSOLE_FONTS}/cp865-8x14.psf.gz)
set(TAMO_FONT_8X8 ${TAMO_CONSOLE_FONTS}/cp865-8x8.psf.gz)
# The cp850 font of the same family supplies the three glyphs where cp865 and CP437 differ.
set(TAMO_FONT_8X14_CP850 ${TAMO_CONSOLE_FONTS}/cp850-8x14.psf.gz)
foreach(font ${TAMO_FONT_8X16} ${TAMO_FONT_8X14} ${TAMO_FONT_8X8} ${TAMO_FONT_8X14_CP850})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Font ${font} not found: install Debian's console-data package (make setup does).")
  endif()
endforeach()

add_executable(tamo-fontgen tools/fontgen/fontgen.cpp)
target_link_libraries(tamo-fontgen PRIVATE ZLIB::ZLIB)
set_target_properties(tamo-fontgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(TAMO_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/RomFonts.cpp)
tamo_build_tool(fontgen tamo-fontgen tools/tamo-fontgen)
add_custom_command(
  OUTPUT ${TAMO_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${fontgen} ${TAMO_FONT_SOURCE} ${TAMO_FONT_8X16} ${TAMO_FONT_8X14} ${TAMO_FONT_8X8} ${TAMO_FONT_8X14_CP850}
  DEPENDS ${fontgen} ${TAMO_FONT_8X16} ${TAMO_FONT_8X14} ${TAMO_FONT_8X8} ${TAMO_FONT_8X14_CP850}
  COMMENT "Converting the console-data fonts into ROM font tables"
  VERBATIM)
