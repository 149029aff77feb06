# Runs the music generator into a fresh folder and compares its output with
# the committed module, byte for byte.
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND ${EMULATOR} ${GENERATOR} ${PATH_PREFIX}${OUT_DIR}/music.xm
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "generator failed (${result}): ${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/music.xm ${COMMITTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "regenerated ${OUT_DIR}/music.xm differs from ${COMMITTED}: run make assets and commit")
endif()
message(STATUS "regenerated module matches ${COMMITTED}")
