# Packs the project's own pictures (assets/pictures) into build/bin/tamo.gsl with
# the tamo-gsl tool, in the order of assets/pictures/ORDER.
set(TAMO_PICTURE_DIR ${CMAKE_SOURCE_DIR}/assets/pictures)
set(TAMO_LIBRARY ${CMAKE_BINARY_DIR}/bin/tamo.gsl)
if(EXISTS ${TAMO_PICTURE_DIR}/ORDER)
  file(STRINGS ${TAMO_PICTURE_DIR}/ORDER picture_names REGEX "^[^#]")
  set(picture_files "")
  foreach(picture ${picture_names})
    list(APPEND picture_files ${TAMO_PICTURE_DIR}/${picture})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAMO_PICTURE_DIR}/ORDER)
  add_custom_command(
    OUTPUT ${TAMO_LIBRARY}
    COMMAND tamo-gsl pack ${TAMO_LIBRARY} ${picture_files}
    DEPENDS tamo-gsl ${picture_files}
    COMMENT "Packing the pictures into tamo.gsl"
    VERBATIM)
  add_custom_target(tamo_library ALL DEPENDS ${TAMO_LIBRARY})
else()
  add_custom_target(tamo_library)
endif()
