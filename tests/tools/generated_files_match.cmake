# Runs GENERATOR into OUT and compares every file it writes with the
# committed copy in COMMITTED (which must hold no other files): a change to
# the presets' table or to the generator without a refreshed copy fails
# here, naming the file and the command that refreshes it.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed")
endif()
file(GLOB_RECURSE made RELATIVE ${OUT} ${OUT}/*)
file(GLOB_RECURSE kept RELATIVE ${COMMITTED} ${COMMITTED}/*)
list(SORT made)
list(SORT kept)
if(NOT made STREQUAL kept)
  message(FATAL_ERROR "the files differ: generated ${made}, committed ${kept}; refresh with ${GENERATOR} ${COMMITTED}")
endif()
foreach(name IN LISTS made)
  file(READ ${OUT}/${name} a)
  file(READ ${COMMITTED}/${name} b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${COMMITTED}/${name} is out of date; refresh with ${GENERATOR} ${COMMITTED}")
  endif()
endforeach()
message(STATUS "${made}: as generated")
