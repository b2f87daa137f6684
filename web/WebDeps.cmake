# Web build: header-only Debian libraries without exposing the host's
# /usr/include to emscripten. Each library's folder is linked into a staging
# include folder, and nlohmann_json gets a package config pointing there.
if(NOT EMSCRIPTEN)
  return()
endif()
set(_stage ${CMAKE_BINARY_DIR}/web-deps)
file(MAKE_DIRECTORY ${_stage}/include ${_stage}/cmake)
foreach(_lib nlohmann glm fmt stb CLI)
  if(EXISTS /usr/include/${_lib} AND NOT EXISTS ${_stage}/include/${_lib})
    file(CREATE_LINK /usr/include/${_lib} ${_stage}/include/${_lib} SYMBOLIC)
  endif()
endforeach()
file(WRITE ${_stage}/cmake/nlohmann_jsonConfig.cmake
"if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_stage}/include)
endif()
set(nlohmann_json_FOUND TRUE)
")
file(WRITE ${_stage}/cmake/nlohmann_jsonConfigVersion.cmake
"set(PACKAGE_VERSION 3.11.2)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
")
set(nlohmann_json_DIR ${_stage}/cmake CACHE PATH "" FORCE)
set(BRELLOWS_WEB_INCLUDE ${_stage}/include CACHE PATH "Header-only libraries for the web build" FORCE)
include_directories(SYSTEM ${_stage}/include)
