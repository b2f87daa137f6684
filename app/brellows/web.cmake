# Browser build: brellows.js / .wasm / .data with our own page, manifest,
# icons and service worker, in build/web/site. brellows_webtest is the same
# game with a test hook, in build/web/site-test (built on request).
if(NOT EMSCRIPTEN)
  return()
endif()
set(_web ${CMAKE_SOURCE_DIR}/web)

# The asset folder, staged smaller for the browser (web/pack_assets.sh). When
# the assets hold no font, a system Comfortaa is staged in its place.
set(_stage ${CMAKE_BINARY_DIR}/assets)
set(_stamp ${CMAKE_BINARY_DIR}/assets.stamp)
set(_extra "")
file(GLOB _fonts ${BRELLOWS_ASSET_DIR}/fonts/*.ttf)
if(NOT _fonts)
  foreach(_face Regular Bold)
    find_file(BRELLOWS_FONT_${_face} NAMES Comfortaa-${_face}.ttf
      PATHS /usr/share/fonts /usr/local/share/fonts PATH_SUFFIXES truetype/comfortaa comfortaa
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(BRELLOWS_FONT_${_face})
      get_filename_component(_n ${BRELLOWS_FONT_${_face}} NAME)
      list(APPEND _extra "${BRELLOWS_FONT_${_face}}@fonts/${_n}")
    endif()
  endforeach()
endif()
file(GLOB_RECURSE _asset_files CONFIGURE_DEPENDS ${BRELLOWS_ASSET_DIR}/*)
add_custom_command(OUTPUT ${_stamp}
  COMMAND bash ${_web}/pack_assets.sh ${BRELLOWS_ASSET_DIR} ${_stage} ${_extra}
  COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
  DEPENDS ${_asset_files} ${_web}/pack_assets.sh
  COMMENT "Staging the assets for the browser"
  VERBATIM)
add_custom_target(brellows_web_assets DEPENDS ${_stamp})
set(_preload "SHELL:--preload-file ${_stage}@/assets")

set(_flags -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sEXIT_RUNTIME=0
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -lopenal ${_preload})

function(brellows_site target dir)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME brellows SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${dir})
  target_link_options(${target} PRIVATE ${_flags} ${ARGN})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSRC=${_web} -DSITE=${dir} -DFONTS=${_stage}/fonts -DGEN=${CMAKE_BINARY_DIR}/gen
            -P ${_web}/site.cmake
    VERBATIM)
  # The level worker's module (app/gen) is copied in beside the game.
  add_dependencies(${target} brellows_web_assets brellows_gen)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_web}/index.html ${_web}/sw.js.in ${_web}/site.cmake
    ${_web}/brellows-jobs.js ${_stamp} ${CMAKE_BINARY_DIR}/gen/brellows-gen.wasm)
endfunction()

brellows_site(brellows ${CMAKE_BINARY_DIR}/site)

add_executable(brellows_webtest EXCLUDE_FROM_ALL ${_src} ${_web}/TestHook.cpp)
target_link_libraries(brellows_webtest PRIVATE brellows_game brellows_gl CLI11::CLI11 brellows_warnings)
brellows_site(brellows_webtest ${CMAKE_BINARY_DIR}/site-test "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString']")
