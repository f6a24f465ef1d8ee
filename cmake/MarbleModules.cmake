# Helpers that keep each folder's CMakeLists.txt to a few lines.

# Warnings are errors in our own code (MARBLE_WERROR=OFF to look past them while
# trying a new compiler).
option(MARBLE_WERROR "Treat warnings in our own code as errors" ON)
# -Woverloaded-virtual: a component hook declared with the wrong parameters
# (update(float)) would hide the real one and never run.
function(marble_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wno-unused-parameter -Wno-missing-field-initializers -Woverloaded-virtual)
  if(MARBLE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# marble_library(NAME [DEPS libs...] [PRIVATE_DEPS libs...])
# A static library of every .cpp below the calling folder; headers are included
# as "folder/File.h" from src/ (and from the project root for server/ and tools/).
function(marble_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  marble_warnings(${name})
endfunction()

# marble_module(NAME [DEPS libs...] [PRIVATE_DEPS libs...]): one engine module, a
# static library of the .cpp files directly in the calling folder (a subfolder
# such as render/gl is a module of its own). scripts/check-layers.py holds which
# modules each may include.
function(marble_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  marble_warnings(${name})
endfunction()

# marble_tests(NAME [DEPS libs...] [EXCLUDE regex...]): one GoogleTest executable of
# every .cpp in the calling folder, each test registered with CTest.
function(marble_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  marble_warnings(${name})
  target_compile_definitions(${name} PRIVATE
    MARBLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MARBLE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600)
endfunction()

# marble_benchmark(NAME [DEPS libs...]): a Google Benchmark executable of every
# .cpp in the calling folder. Benchmarks are run by hand, never by CTest.
function(marble_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  marble_warnings(${name})
  target_compile_definitions(${name} PRIVATE MARBLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every folder directly below the calling one that has a CMakeLists.txt.
function(marble_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${entries})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
