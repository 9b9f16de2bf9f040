# SPDX-License-Identifier: GPL-2.0-or-later
# The programs the build runs to make its sources and data (the ROM font and
# icon generators, the --help generator, tamo-gsl pack) are this build's own,
# unless TAMO_NATIVE_BUILD names a build of this tree for the build machine:
# then that build's are run, as a cross build needs, whose own cannot run
# here. The web preset names it too, and takes what it made.
set(TAMO_NATIVE_BUILD "" CACHE PATH
    "A build of this tree for the build machine, whose tools make the generated files (empty: this build's)")
if(NOT TAMO_NATIVE_BUILD AND CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "A cross build runs the build machine's tools: set TAMO_NATIVE_BUILD to a native build (make build makes build/)")
endif()

# tamo_build_tool(VAR TARGET PATH): in VAR, what COMMAND and DEPENDS name to
# run the tool TARGET, which a native build has at PATH below its folder.
function(tamo_build_tool var target path)
  if(TAMO_NATIVE_BUILD)
    if(NOT EXISTS ${TAMO_NATIVE_BUILD}/${path})
      message(FATAL_ERROR "${TAMO_NATIVE_BUILD}/${path} is missing: build the native tools first")
    endif()
    set(${var} ${TAMO_NATIVE_BUILD}/${path} PARENT_SCOPE)
  else()
    set(${var} ${target} PARENT_SCOPE)
  endif()
endfunction()
