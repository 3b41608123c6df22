# Puts the staged content beside the program: packed into data.bin, or (LOOSE) as
# loose files. Each mode removes what the other left there, so that neither an old
# data.bin (read first) nor old loose copies (read when the archive lacks a name)
# can stand in for what the current content holds.
#   cmake -DSTAGE=dir -DBIN=dir -DPACKER=exe -DLOOSE=ON|OFF -P install_content.cmake
file(MAKE_DIRECTORY ${BIN})
if(LOOSE)
  file(REMOVE ${BIN}/data.bin)
  file(COPY ${STAGE}/ DESTINATION ${BIN})
else()
  file(GLOB_RECURSE staged RELATIVE ${STAGE} ${STAGE}/*)
  foreach(name ${staged})
    file(REMOVE ${BIN}/${name})
  endforeach()
  execute_process(COMMAND ${PACKER} pack ${STAGE} ${BIN}/data.bin RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "packing ${STAGE} into ${BIN}/data.bin failed")
  endif()
  # The logo screen finds its pictures in the folder "logo" beside the program on
  # disk, never in data.bin.
  if(EXISTS ${STAGE}/logo)
    file(REMOVE_RECURSE ${BIN}/logo)
    file(COPY ${STAGE}/logo DESTINATION ${BIN})
  endif()
endif()
