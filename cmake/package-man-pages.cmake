# Run by CPack before it packs (CPACK_PRE_BUILD_SCRIPTS): the man pages of the staged
# install compressed, as Debian keeps them (gzip -9n: no name or time in the file, so that
# the same page packs the same bytes).
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.1")
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${page}")
  endif()
endforeach()
