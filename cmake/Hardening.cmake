# SPDX-License-Identifier: GPL-2.0-or-later
# The hardening Debian builds its packages with: the flags dpkg-buildflags
# gives with every hardening feature on (fortified functions, stack protector,
# format checks, read-only relocations bound at start), and position-independent
# executables. Only those: the optimization, debug and path-mapping flags stay
# the build type's. The sanitizer builds go without, since they conflict, and
# so does a build without optimization, where _FORTIFY_SOURCE does nothing, and
# the web page, which WebAssembly guards otherwise.
option(TAMO_HARDEN "Build with the distribution's hardening flags" ON)
# Whether the programs built carry every hardening lintian looks for (the
# package test checks it where they do).
set(TAMO_HARDENED OFF)
if(NOT TAMO_HARDEN OR TAMO_SANITIZE OR EMSCRIPTEN)
  return()
endif()
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(TAMO_HARDENED ON)
endif()

# What dpkg-buildflags says when it is there; Debian 12's answer otherwise.
set(hardening_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
    -Werror=format-security)
set(hardening_link -Wl,-z,relro -Wl,-z,now)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  set(hardening_compile "")
  set(hardening_link "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag ${flags})
      if(flag MATCHES "^-(D_FORTIFY_SOURCE|U_FORTIFY_SOURCE|fstack-protector|fstack-clash-protection|fcf-protection|mbranch-protection|Wformat|Werror=format-security)")
        list(APPEND hardening_compile ${flag})
      elseif(flag MATCHES "^-Wl,-z,")
        list(APPEND hardening_link ${flag})
      endif()
    endforeach()
  endforeach()
endif()

# _FORTIFY_SOURCE asks for optimization, and warns (an error here) without it:
# only the build types that optimize get it.
foreach(flag ${hardening_compile})
  if(flag MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_link_options(${hardening_link})

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
