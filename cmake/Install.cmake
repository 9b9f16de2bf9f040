# SPDX-License-Identifier: GPL-2.0-or-later
# Installation (make install, and the Debian package of debian/, which
# make package builds):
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
endif()
# Software centres show the README's screenshot (docs/screenshot.png) from
# where it is published: AppStream takes only a web address, and until the
# project publishes one the metainfo goes without.
set(TAMO_SCREENSHOT_URL "" CACHE STRING "Web address of docs/screenshot.png (AppStream), if any")
if(TAMO_SCREENSHOT_URL)
  string(CONCAT TAMO_METAINFO_SCREENSHOT "\n  <screenshots>\n    <screenshot type=\"default\">"
         "\n      <caption>TAMO at start-up, Monday 5 June 1995</caption>"
         "\n      <image>${TAMO_SCREENSHOT_URL}</image>\n    </screenshot>\n  </screenshots>")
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
configure_file(${CMAKE_SOURCE_DIR}/debian/changelog ${staged}/changelog COPYONLY)

# Each program's --help is its man page as plain text, made from the page at
# build time: the two never tell different stories.
add_executable(tamo-helpgen tools/helpgen/helpgen.cpp)
set_target_properties(tamo-helpgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(help_dir ${CMAKE_BINARY_DIR}/generated/help)
tamo_build_tool(helpgen tamo-helpgen tools/tamo-helpgen)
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
    COMMAND ${helpgen} ${staged}/${page} ${header} ${name}
    DEPENDS ${helpgen} ${staged}/${page}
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
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright ${staged}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
