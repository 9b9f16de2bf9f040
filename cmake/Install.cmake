# Installation and the Debian package (make package):
#   bin/tamo, bin/tamo-gsl, bin/tamo-specimen
#   share/tamo/tamo.gsl                        the picture library
#   share/man/man1/tamo.1.gz, tamo-gsl.1.gz, tamo-specimen.1.gz
#   share/applications/ID.desktop, share/metainfo/ID.metainfo.xml
#   share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/ID.png
#   share/doc/tamo/copyright, changelog.gz
# An installed tamo finds the library as ../share/tamo/tamo.gsl from its own
# folder when the folder it runs in has none.
# What TAMO is, said the same everywhere: a desktop clock and calendar, a
# utility (man section 1, package section utils, menu Utility;Clock).
include(GNUInstallDirs)
# Installing and packaging take what is built (make package builds first):
# they never rebuild under tests that are running the programs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TAMO_APP_ID "org.example.tamo" CACHE STRING
    "Desktop file, icon, AppStream id and window class")
# No home page until the project has one: an address that does not answer
# fails the AppStream check.
set(TAMO_HOMEPAGE_URL "" CACHE STRING "Project home page (AppStream, the package), if any")
if(TAMO_HOMEPAGE_URL)
  set(TAMO_METAINFO_URL "\n  <url type=\"homepage\">${TAMO_HOMEPAGE_URL}</url>")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TAMO_HOMEPAGE_URL})
endif()

# The window's class is the same name, so that desktops pair the window with
# its menu entry.
target_compile_definitions(tamo_window PRIVATE TAMO_APP_ID="${TAMO_APP_ID}")
if(TARGET tamo_wayland_window)
  target_compile_definitions(tamo_wayland_window PRIVATE TAMO_APP_ID="${TAMO_APP_ID}")
endif()

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)
configure_file(${packaging}/tamo.desktop.in ${staged}/${TAMO_APP_ID}.desktop @ONLY)
configure_file(${packaging}/tamo.metainfo.xml.in ${staged}/${TAMO_APP_ID}.metainfo.xml @ONLY)

# The man pages carry the version CMakeLists.txt gives.
set(TAMO_MAN_PAGES tamo.1 tamo-gsl.1 tamo-specimen.1)
foreach(page ${TAMO_MAN_PAGES})
  configure_file(${packaging}/${page}.in ${staged}/${page} @ONLY)
endforeach()
configure_file(${packaging}/changelog ${staged}/changelog COPYONLY)

# Each program's --help is its man page as plain text, made from the page at
# build time: the two never tell different stories.
add_executable(tamo-helpgen tools/helpgen/helpgen.cpp)
set_target_properties(tamo-helpgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(help_dir ${CMAKE_BINARY_DIR}/generated/help)
foreach(entry "tamo.1:tamo_host:kTamoHelp" "tamo-gsl.1:tamo-gsl:kTamoGslHelp"
              "tamo-specimen.1:tamo-specimen:kTamoSpecimenHelp")
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 page)
  list(GET entry 1 target)
  list(GET entry 2 name)
  set(header ${help_dir}/${name}.h)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${help_dir}
    COMMAND tamo-helpgen ${staged}/${page} ${header} ${name}
    DEPENDS tamo-helpgen ${staged}/${page}
    COMMENT "Making the --help text of ${page}"
    VERBATIM)
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endforeach()
# tamo-specimen prints the version too.
target_link_libraries(tamo-specimen PRIVATE tamo_version)

# Man pages and the changelog go compressed, as Debian has them.
find_program(GZIP gzip REQUIRED)
set(compressed "")
foreach(page ${TAMO_MAN_PAGES} changelog)
  add_custom_command(
    OUTPUT ${staged}/${page}.gz
    COMMAND ${GZIP} -9n -c ${staged}/${page} > ${staged}/${page}.gz
    DEPENDS ${staged}/${page}
    VERBATIM)
  list(APPEND compressed ${staged}/${page}.gz)
endforeach()
add_custom_target(tamo_packaging ALL DEPENDS ${compressed} ${TAMO_ICON_DIR}/tamo-32.png)

# Everything the rules below install, and nothing else (no test, no benchmark):
# what `make install` and `make package` build.
add_custom_target(tamo_installed)
add_dependencies(tamo_installed tamo tamo-gsl tamo-specimen tamo_library tamo_packaging)

install(TARGETS tamo tamo-gsl tamo-specimen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TAMO_LIBRARY} DESTINATION ${CMAKE_INSTALL_DATADIR}/tamo)
install(FILES ${staged}/tamo.1.gz ${staged}/tamo-gsl.1.gz ${staged}/tamo-specimen.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${staged}/${TAMO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${staged}/${TAMO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${TAMO_ICON_DIR}/tamo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TAMO_APP_ID}.png)
endforeach()
install(FILES ${packaging}/copyright ${staged}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TAMO for Linux authors <maintainers@tamo.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calendar page, clock and map of Israel from a DOS program")
# The extended description: CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TAMO is a 1990s MS-DOS program brought to Linux: one 640x480, 16-colour
screen that joins a calendar page, a clock and a map of Israel. Read and set
the date and time with the mouse or the keys, click cities and regions to
learn their names. It runs on a small emulation of the PC it was written
for, with a clock of its own. The package holds the program, its picture
library, the tool that reads and writes such libraries (tamo-gsl) and the
one that draws its text routines on specimen pages (tamo-specimen).")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_TAMO_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageStrip.cmake)
# The Wayland window's title bar and edges come from libdecor where the
# compositor draws none, and libdecor draws none without a plugin: Debian's
# libdecor brings it only as a recommendation, which the package makes its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Only what the program needs: the test and benchmark targets install nothing.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tamo;ALL;/")
include(CPack)
