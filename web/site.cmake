# cmake -DSRC=<web folder> -DSTAGE=<built files> -DSITE=<site folder> -P site.cmake
# Puts the site together from the page, manifest and icons and every file the
# build left in STAGE (the game's code, its asset bundles, the loading
# screen's font, and any other output placed there). Each staged file is
# copied under a name that carries its content's hash (brellows.js ->
# brellows.1a2b3c4d5e.js); the page learns the names and sizes from the map
# written into it, and the service worker gets the list of every file and a
# version made of their hashes. The site folder is made anew each time, so no
# file of an older build stays in it.
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
file(COPY ${SRC}/manifest.webmanifest ${SRC}/icons DESTINATION ${SITE})

file(GLOB _staged RELATIVE ${STAGE} ${STAGE}/*)
list(SORT _staged)
set(_map "")
# The page is kept once, as './': every navigation gets it (sw.js).
set(_files "'./'" "'manifest.webmanifest'")
set(_all "")
foreach(f ${_staged})
  if(IS_DIRECTORY ${STAGE}/${f} OR f MATCHES "\\.tmp")
    continue()
  endif()
  file(SHA256 ${STAGE}/${f} _h)
  string(SUBSTRING ${_h} 0 10 _h)
  string(APPEND _all "${f}:${_h};")
  # The hash goes before the last extension: brellows.wasm -> brellows.HASH.wasm.
  if(f MATCHES "^(.*)(\\.[^.]*)$")
    set(_hashed "${CMAKE_MATCH_1}.${_h}${CMAKE_MATCH_2}")
  else()
    set(_hashed "${f}.${_h}")
  endif()
  file(COPY_FILE ${STAGE}/${f} ${SITE}/${_hashed})
  file(SIZE ${STAGE}/${f} _size)
  if(_map)
    string(APPEND _map ",\n    ")
  endif()
  string(APPEND _map "\"${f}\": {\"url\": \"${_hashed}\", \"size\": ${_size}}")
  list(APPEND _files "'${_hashed}'")
endforeach()
file(GLOB _icons RELATIVE ${SITE} ${SITE}/icons/*.png)
foreach(f ${_icons})
  file(SHA256 ${SITE}/${f} _h)
  string(APPEND _all "${f}:${_h};")
  list(APPEND _files "'${f}'")
endforeach()

file(READ ${SRC}/index.html _page)
string(REPLACE "/*@BRELLOWS_SITE_FILES@*/" "{\n    ${_map}\n  }" _page "${_page}")
file(WRITE ${SITE}/index.html "${_page}")
file(SHA256 ${SITE}/index.html _h)
file(SHA256 ${SITE}/manifest.webmanifest _m)
string(APPEND _all "index.html:${_h};manifest:${_m}")

string(SHA256 _v "${_all}")
string(SUBSTRING ${_v} 0 16 BRELLOWS_SITE_VERSION)
list(JOIN _files ", " BRELLOWS_SITE_LIST)
configure_file(${SRC}/sw.js.in ${SITE}/sw.js @ONLY)
