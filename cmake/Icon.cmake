# SPDX-License-Identifier: GPL-2.0-or-later
# The application icon, drawn at build time from the clock face picture: a
# table the window shows, the desktop's PNG icons in the seven sizes it asks for,
# and the web page's in two more, one of them maskable.
set(TAMO_ICON_PICTURE ${CMAKE_SOURCE_DIR}/assets/pictures/montre.gmp.png)
set(TAMO_ICON_SOURCE ${CMAKE_BINARY_DIR}/generated/WindowIcon.cpp)
set(TAMO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

add_executable(tamo-icongen tools/icongen/icongen.cpp)
target_link_libraries(tamo-icongen PRIVATE PNG::PNG)
set_target_properties(tamo-icongen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

tamo_build_tool(icongen tamo-icongen tools/tamo-icongen)
add_custom_command(
  OUTPUT ${TAMO_ICON_SOURCE} ${TAMO_ICON_DIR}/tamo-16.png ${TAMO_ICON_DIR}/tamo-24.png
         ${TAMO_ICON_DIR}/tamo-32.png ${TAMO_ICON_DIR}/tamo-48.png ${TAMO_ICON_DIR}/tamo-64.png
         ${TAMO_ICON_DIR}/tamo-128.png ${TAMO_ICON_DIR}/tamo-256.png
         ${TAMO_ICON_DIR}/tamo-512.png ${TAMO_ICON_DIR}/tamo-maskable-512.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${icongen} ${TAMO_ICON_PICTURE} ${TAMO_ICON_SOURCE} ${TAMO_ICON_DIR}
  DEPENDS ${icongen} ${TAMO_ICON_PICTURE}
  COMMENT "Drawing the application icon"
  VERBATIM)
