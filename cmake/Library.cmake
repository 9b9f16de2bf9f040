# SPDX-License-Identifier: GPL-2.0-or-later
# Packs the project's own pictures (assets/pictures) into build/bin/tamo.gsl with
# the tamo-gsl tool, in the order of assets/pictures/ORDER: one file name a line,
# lines starting with # left out. The order fixes the library's bytes; the
# program finds entries by name whatever their order.
set(TAMO_PICTURE_DIR ${CMAKE_SOURCE_DIR}/assets/pictures)
set(TAMO_LIBRARY ${CMAKE_BINARY_DIR}/bin/tamo.gsl)
if(EXISTS ${TAMO_PICTURE_DIR}/ORDER)
  file(STRINGS ${TAMO_PICTURE_DIR}/ORDER picture_names REGEX "^[^#]")
  set(picture_files "")
  foreach(picture ${picture_names})
    string(STRIP "${picture}" picture)
    if(picture STREQUAL "")
      continue()
    endif()
    if(NOT EXISTS ${TAMO_PICTURE_DIR}/${picture})
      message(FATAL_ERROR "assets/pictures/ORDER names ${picture}, which is not in assets/pictures")
    endif()
    list(APPEND picture_files ${TAMO_PICTURE_DIR}/${picture})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAMO_PICTURE_DIR}/ORDER)
  # tamo-gsl writes the library whole or not at all: a failed pack leaves no
  # partial tamo.gsl, and an older one stays out of date, packed again next time.
  tamo_build_tool(packer tamo-gsl bin/tamo-gsl)
  add_custom_command(
    OUTPUT ${TAMO_LIBRARY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
    COMMAND ${packer} pack ${TAMO_LIBRARY} ${picture_files}
    DEPENDS ${packer} ${picture_files}
    COMMENT "Packing the pictures into tamo.gsl"
    VERBATIM)
  add_custom_target(tamo_library ALL DEPENDS ${TAMO_LIBRARY})
else()
  if(EXISTS ${TAMO_PICTURE_DIR})
    message(WARNING "assets/pictures/ORDER is missing: tamo.gsl is not built")
  endif()
  add_custom_target(tamo_library)
endif()
