# Run by CPack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS):
# CPACK_STRIP_FILES takes the symbols off the programs, and this the compiler's
# version notes (.comment), which nothing reads and Debian's own packages go
# without (lintian: binary-has-unneeded-section).
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_TAMO_OBJCOPY} --remove-section=.comment ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot take .comment off ${program}")
  endif()
endforeach()
