# SPDX-License-Identifier: GPL-2.0-or-later
# A toolchain file for a build for another Debian architecture with Debian's
# cross toolchain (g++-TRIPLET) and the target's packages unpacked into a
# sysroot (scripts/make-sysroot), as make check-arch does:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/DebianCross.cmake -DTAMO_CROSS_ARCH=s390x
#         -DTAMO_SYSROOT=build-s390x/sysroot -DTAMO_NATIVE_BUILD=build ...
# The C library and the compiler's libraries are the toolchain's; the rest is
# found in the sysroot (pkg-config and CMake's searches). The programs built
# run under qemu-user (CMAKE_CROSSCOMPILING_EMULATOR): the tests, and what
# the tests start.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAMO_CROSS_ARCH TAMO_SYSROOT)
if(NOT TAMO_CROSS_ARCH OR NOT TAMO_SYSROOT)
  message(FATAL_ERROR "DebianCross.cmake needs TAMO_CROSS_ARCH and TAMO_SYSROOT")
endif()
get_filename_component(TAMO_SYSROOT ${TAMO_SYSROOT} ABSOLUTE)
foreach(variable GNU_TYPE MULTIARCH GNU_CPU)
  execute_process(COMMAND dpkg-architecture -a${TAMO_CROSS_ARCH} -qDEB_HOST_${variable}
                  OUTPUT_VARIABLE deb_${variable} OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${deb_GNU_CPU})
set(CMAKE_C_COMPILER ${deb_GNU_TYPE}-gcc)
set(CMAKE_CXX_COMPILER ${deb_GNU_TYPE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${deb_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH ${TAMO_SYSROOT} /usr/${deb_GNU_TYPE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${TAMO_SYSROOT}/usr/lib/${deb_MULTIARCH}/pkgconfig:${TAMO_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TAMO_SYSROOT})
# dpkg-buildflags (cmake/Hardening.cmake) answers for the target.
set(ENV{DEB_HOST_ARCH} ${TAMO_CROSS_ARCH})
# The target's own include folder, which the compiler looks in on the target
# (SDL keeps its configuration there).
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${TAMO_SYSROOT}/usr/include/${deb_MULTIARCH})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${TAMO_SYSROOT}/usr/include/${deb_MULTIARCH})
set(libdirs ${TAMO_SYSROOT}/usr/lib/${deb_MULTIARCH} ${TAMO_SYSROOT}/lib/${deb_MULTIARCH}
    ${TAMO_SYSROOT}/usr/lib/${deb_MULTIARCH}/pulseaudio)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
foreach(dir ${libdirs})
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${dir}")
endforeach()

# qemu-user's name for the processor.
set(qemu_cpu ${deb_GNU_CPU})
if(deb_GNU_CPU STREQUAL "powerpc64le")
  set(qemu_cpu ppc64le)
elseif(deb_GNU_CPU MATCHES "^arm")
  set(qemu_cpu arm)
elseif(deb_GNU_CPU MATCHES "^i.86$")
  set(qemu_cpu i386)
endif()
string(REPLACE ";" ":" library_path "${libdirs}")
# In the cache, for the scripts that run the programs too (scripts/check-arch).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu_cpu}-static -L /usr/${deb_GNU_TYPE}
    -E LD_LIBRARY_PATH=${library_path} CACHE STRING "How the programs built run here")
