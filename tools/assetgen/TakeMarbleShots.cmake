# Build step for the marble pictures: the game's renderer draws them; where no
# OpenGL context can be made (exit status 3) the generator's sphere shader does.
#   cmake -DSHOTS=... -DASSETGEN=... -DOUT=... -P TakeMarbleShots.cmake
execute_process(COMMAND ${SHOTS} ${OUT} RESULT_VARIABLE rc)
if(rc EQUAL 3)
  message(STATUS "No OpenGL context: marble pictures come from marble_assetgen's own sphere shader")
  execute_process(COMMAND ${ASSETGEN} screenshots ${OUT} RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The marble pictures could not be made (status ${rc})")
endif()
