# Installation and the Debian package (make package):
#   bin/tamo, bin/tamo-gsl, bin/tamo-specimen
#   share/tamo/tamo.gsl                        the picture library
#   share/man/man6/tamo.6.gz, man1/tamo-gsl.1.gz, man1/tamo-specimen.1.gz
#   share/applications/ID.desktop, share/metainfo/ID.metainfo.xml
#   share/icons/hicolor/{32x32,64x64,128x128}/apps/ID.png
#   share/doc/tamo/copyright, changelog.gz
# An installed tamo finds the library as ../share/tamo/tamo.gsl from its own
# folder when the current folder has none.
include(GNUInstallDirs)
# Installing and packaging take what is built (make package builds first):
# they never rebuild under tests that are running the programs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TAMO_APP_ID "org.example.tamo" CACHE STRING
    "Desktop file, icon and AppStream id: the home page's domain reversed, then tamo")
set(TAMO_HOMEPAGE "https://tamo.example.org" CACHE STRING
    "Project home page (AppStream, the package); the screenshot is expected there")

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)
configure_file(${packaging}/tamo.desktop.in ${staged}/${TAMO_APP_ID}.desktop @ONLY)
configure_file(${packaging}/tamo.metainfo.xml.in ${staged}/${TAMO_APP_ID}.metainfo.xml @ONLY)

# The man pages carry the version CMakeLists.txt gives.
configure_file(${packaging}/tamo.6.in ${staged}/tamo.6 @ONLY)
configure_file(${packaging}/tamo-gsl.1.in ${staged}/tamo-gsl.1 @ONLY)
configure_file(${packaging}/tamo-specimen.1.in ${staged}/tamo-specimen.1 @ONLY)
configure_file(${packaging}/changelog ${staged}/changelog COPYONLY)

# Man pages and the changelog go compressed, as Debian has them.
find_program(GZIP gzip REQUIRED)
set(compressed "")
foreach(page tamo.6 tamo-gsl.1 tamo-specimen.1 changelog)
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
install(FILES ${staged}/tamo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${staged}/tamo-gsl.1.gz ${staged}/tamo-specimen.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${staged}/${TAMO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${staged}/${TAMO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 32 64 128)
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
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TAMO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Only what the program needs: the test and benchmark targets install nothing.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tamo;ALL;/")
include(CPack)
