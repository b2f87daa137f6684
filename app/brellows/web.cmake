# Browser build: brellows.js / .wasm, the asset bundles core.data and
# late.data, the loading screen's font, our own page, manifest, icons and
# service worker, in build/web/site with content-hashed names (web/site.cmake).
# brellows_webtest is the same game with a test hook, in build/web/site-test
# (built on request). Each site is put together from its staging folder,
# build/web/stage/<site>: a target that adds a file to a site (a worker's
# .js/.wasm) writes it there (RUNTIME_OUTPUT_DIRECTORY) and is made a
# dependency of the site's target (add_dependencies(brellows TARGET)), so that
# the site, put together after the game's link, takes it in.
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
# The bundles (web/bundle.sh): core.data before the first frame, levels.data
# and late.data after it; the page writes them into the game's /assets.
set(_bundles ${CMAKE_BINARY_DIR}/bundles)
add_custom_command(OUTPUT ${_stamp}
  COMMAND bash ${_web}/pack_assets.sh ${BRELLOWS_ASSET_DIR} ${_stage} ${_extra}
  COMMAND bash ${_web}/bundle.sh ${_stage} ${_bundles}
  COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
  DEPENDS ${_asset_files} ${_web}/pack_assets.sh ${_web}/bundle.sh
  COMMENT "Staging the assets for the browser"
  VERBATIM)
add_custom_target(brellows_web_assets DEPENDS ${_stamp})

# No packaged file system: the page fills /assets from the bundles (FS), the
# game's start waiting for the core bundle (a run dependency).
# Module.FS is the few calls made from outside (web/page-fs.js).
set(_runtime addRunDependency removeRunDependency)
set(_flags -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sEXIT_RUNTIME=0
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -lopenal -sFORCE_FILESYSTEM=1 --post-js ${_web}/page-fs.js)
# A second round of binaryen's size passes over the linked module (about
# 2 KB less gzipped). emmalloc would save 3 KB more, but the start-up's many
# small allocations are no faster for it.
list(APPEND _flags -sBINARYEN_EXTRA_PASSES=-Oz)

# The closure compiler shrinks the JS glue when its native build is there
# (npm ci --prefix tests/web installs it); without it the glue is only
# minified. Names that cross between the glue and the page, its worker or the
# browser tests are written Module['name'] (quoted keys are never renamed) or
# listed in web/closure-externs.js.
set(BRELLOWS_CLOSURE_COMPILER ${CMAKE_SOURCE_DIR}/tests/web/node_modules/google-closure-compiler-linux/compiler
    CACHE FILEPATH "Native closure compiler for the JS glue (empty: none)")
if(BRELLOWS_CLOSURE_COMPILER AND EXISTS ${BRELLOWS_CLOSURE_COMPILER})
  list(APPEND _flags --closure 1 "--closure-args=--externs=${_web}/closure-externs.js")
  set(_link_launch ${CMAKE_COMMAND} -E env EM_CLOSURE_COMPILER=${BRELLOWS_CLOSURE_COMPILER})
  message(STATUS "JS glue: closure compiler ${BRELLOWS_CLOSURE_COMPILER}")
else()
  set(_link_launch "")
  message(STATUS "JS glue: no closure compiler (npm ci --prefix tests/web installs it)")
endif()

# brellows_site(target site_folder [runtime method ...])
function(brellows_site target dir)
  target_sources(${target} PRIVATE ${_web}/NoDemangle.cpp)
  get_filename_component(_name ${dir} NAME)
  set(_stagedir ${CMAKE_BINARY_DIR}/stage/${_name})
  set(_methods ${_runtime} ${ARGN})
  list(TRANSFORM _methods PREPEND "'")
  list(TRANSFORM _methods APPEND "'")
  list(JOIN _methods "," _methods)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME brellows SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${_stagedir})
  target_link_options(${target} PRIVATE ${_flags} "-sEXPORTED_RUNTIME_METHODS=[${_methods}]")
  if(_link_launch)
    list(JOIN _link_launch " " _launch)
    set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "${_launch}")
  endif()
  set(_font ${_stage}/fonts/Comfortaa-Bold.ttf)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_bundles}/core.data ${_bundles}/levels.data ${_bundles}/late.data
            ${_font} ${_stagedir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_web}/brellows-jobs.js ${CMAKE_BINARY_DIR}/gen/brellows-gen.js
            ${CMAKE_BINARY_DIR}/gen/brellows-gen.wasm ${_stagedir}
    COMMAND ${CMAKE_COMMAND} -DSRC=${_web} -DSTAGE=${_stagedir} -DSITE=${dir} -P ${_web}/site.cmake
    VERBATIM)
  # The level worker (web/brellows-jobs.js) and its module (app/gen) go in beside the game.
  add_dependencies(${target} brellows_web_assets brellows_gen)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_web}/index.html ${_web}/sw.js.in ${_web}/site.cmake
    ${_web}/closure-externs.js ${_web}/page-fs.js
    ${_stamp} ${_web}/brellows-jobs.js ${CMAKE_BINARY_DIR}/gen/brellows-gen.wasm)
endfunction()

brellows_site(brellows ${CMAKE_BINARY_DIR}/site)

add_executable(brellows_webtest EXCLUDE_FROM_ALL ${_src} ${_web}/TestHook.cpp)
target_link_libraries(brellows_webtest PRIVATE brellows_game brellows_gl CLI11::CLI11 brellows_warnings)
brellows_site(brellows_webtest ${CMAKE_BINARY_DIR}/site-test UTF8ToString)
