# SPDX-License-Identifier: GPL-2.0-or-later
# The screen layout, written once in assets/layout.json, becomes the header
# layout/ScreenLayout.h when the build is configured (a change to the JSON
# configures again). The program's modules and the tests include it through
# the tamo_layout target.
set(TAMO_LAYOUT_JSON ${CMAKE_SOURCE_DIR}/assets/layout.json)
set(TAMO_LAYOUT_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/GenerateLayout.cmake)
set(TAMO_LAYOUT_HEADER ${CMAKE_BINARY_DIR}/generated/layout/ScreenLayout.h)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DLAYOUT=${TAMO_LAYOUT_JSON} -DHEADER=${TAMO_LAYOUT_HEADER}
          -P ${TAMO_LAYOUT_SCRIPT}
  RESULT_VARIABLE layout_result)
if(NOT layout_result EQUAL 0)
  message(FATAL_ERROR "assets/layout.json could not be turned into ${TAMO_LAYOUT_HEADER}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAMO_LAYOUT_JSON}
                                                              ${TAMO_LAYOUT_SCRIPT})
add_library(tamo_layout INTERFACE)
target_include_directories(tamo_layout INTERFACE ${CMAKE_BINARY_DIR}/generated)

# The picture table of assets/README.md is made from the layout too:
#   cmake --build build --target assets-readme
add_custom_target(assets-readme
  COMMAND ${CMAKE_COMMAND} -DLAYOUT=${TAMO_LAYOUT_JSON} -DREADME=${CMAKE_SOURCE_DIR}/assets/README.md
          -DMODE=write-readme -P ${TAMO_LAYOUT_SCRIPT}
  COMMENT "Writing the picture table of assets/README.md from assets/layout.json"
  VERBATIM)
