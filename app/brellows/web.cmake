# Browser build: brellows.js / .wasm / .data with our own page, manifest,
# icons and service worker, in build/web/site. brellows_webtest is the same
# game with a test hook, in build/web/site-test (built on request).
if(NOT EMSCRIPTEN)
  return()
endif()
set(_web ${CMAKE_SOURCE_DIR}/web)

set(_preload "SHELL:--preload-file ${BRELLOWS_ASSET_DIR}@/assets" "SHELL:--exclude-file *.md")
# The asset folder's fonts, else a system TTF is shipped in its place.
file(GLOB _fonts ${BRELLOWS_ASSET_DIR}/fonts/*.ttf)
if(NOT _fonts)
  foreach(_face Regular Bold)
    find_file(BRELLOWS_FONT_${_face} NAMES Comfortaa-${_face}.ttf
      PATHS /usr/share/fonts /usr/local/share/fonts PATH_SUFFIXES truetype/comfortaa comfortaa
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(BRELLOWS_FONT_${_face})
      get_filename_component(_n ${BRELLOWS_FONT_${_face}} NAME)
      list(APPEND _preload "SHELL:--preload-file ${BRELLOWS_FONT_${_face}}@/assets/fonts/${_n}")
    endif()
  endforeach()
endif()

set(_flags -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sEXIT_RUNTIME=0
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -lopenal ${_preload})

function(brellows_site target dir)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME brellows SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${dir})
  target_link_options(${target} PRIVATE ${_flags} ${ARGN})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSRC=${_web} -DSITE=${dir} -P ${_web}/site.cmake
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_web}/index.html ${_web}/sw.js.in)
endfunction()

brellows_site(brellows ${CMAKE_BINARY_DIR}/site)

add_executable(brellows_webtest EXCLUDE_FROM_ALL ${_src} ${_web}/TestHook.cpp)
target_link_libraries(brellows_webtest PRIVATE brellows_game brellows_gl)
target_compile_definitions(brellows_webtest PRIVATE BRELLOWS_HAVE_GL=1)
brellows_site(brellows_webtest ${CMAKE_BINARY_DIR}/site-test "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString']")
