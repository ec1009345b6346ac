# nlohmann_json for the Windows cross build: Debian's header-only package,
# seen through a folder that holds nothing but its headers.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(_corvane_json_include ${CMAKE_BINARY_DIR}/header-only)
  file(MAKE_DIRECTORY ${_corvane_json_include})
  if(NOT EXISTS ${_corvane_json_include}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${_corvane_json_include}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                                ${_corvane_json_include})
endif()
set(nlohmann_json_FOUND TRUE)
