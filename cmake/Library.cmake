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
  add_custom_command(
    OUTPUT ${TAMO_LIBRARY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
    COMMAND tamo-gsl pack ${TAMO_LIBRARY} ${picture_files}
    DEPENDS tamo-gsl ${picture_files}
    COMMENT "Packing the pictures into tamo.gsl"
    VERBATIM)
  add_custom_target(tamo_library ALL DEPENDS ${TAMO_LIBRARY})
else()
  if(EXISTS ${TAMO_PICTURE_DIR})
    message(WARNING "assets/pictures/ORDER is missing: tamo.gsl is not built")
  endif()
  add_custom_target(tamo_library)
endif()

# A libFuzzer target for the library readers (the program's and tamo-gsl's):
#   cmake -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTAMO_BUILD_FUZZ=ON \
#         -DTAMO_SANITIZE=ON -DTAMO_WERROR=OFF -DTAMO_BUILD_TESTS=OFF -DTAMO_BUILD_BENCH=OFF
#   cmake --build build-fuzz --target tamo-gsl-fuzz
#   build-fuzz/bin/tamo-gsl-fuzz -max_total_time=120 -max_len=4096
option(TAMO_BUILD_FUZZ "Build the libFuzzer target for the library readers (clang only)" OFF)
if(TAMO_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAMO_BUILD_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage for the code under test, not only for the target's own file.
  foreach(layer tamo_common tamo_platform tamo_toolkit tamo_libfile tamo_host)
    target_compile_options(${layer} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
  add_executable(tamo-gsl-fuzz ${CMAKE_SOURCE_DIR}/tools/tamo-gsl/fuzz/LibraryFuzz.cpp
                               ${CMAKE_SOURCE_DIR}/tools/tamo-gsl/Commands.cpp)
  target_compile_options(tamo-gsl-fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(tamo-gsl-fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(tamo-gsl-fuzz PRIVATE tamo_libfile tamo_host)
  # The quiet host is the tests' own (tests/support).
  target_include_directories(tamo-gsl-fuzz PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
