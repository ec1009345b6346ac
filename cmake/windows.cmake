# What the Windows build takes from the Linux machine it is cross-built on
# (included by the top-level CMakeLists.txt when WIN32): GoogleTest built
# from Debian's source in /usr/src/googletest, and the header-only JSON
# library, whose headers are reached through a folder of their own (the
# compiler must not see the rest of /usr/include). Every source that
# includes <windows.h> gets it without the min and max macros and without
# its rarely used parts.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
  # Not our code: its warnings are not errors here.
  target_compile_options(${lib} PRIVATE -w)
  if(NOT TARGET GTest::${lib})  # newer GoogleTest makes the aliases itself
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()

set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/windows CACHE PATH "the JSON headers for the Windows build" FORCE)
