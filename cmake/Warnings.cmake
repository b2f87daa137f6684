# brellows_warnings: the warning flags of every target of ours (each links it
# PRIVATE) in native builds; the web build keeps em++'s defaults. Libraries
# come in as SYSTEM includes, so their headers stay quiet. BRELLOWS_WERROR
# turns the warnings into errors; scripts/test sets it in CI.
#
# On: -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
#     -Wcast-qual -Wformat=2 -Wimplicit-fallthrough
# Not yet: -Wconversion (a few spots in levels/ and tests/ to cast first),
#     -Wsign-conversion, -Wold-style-cast, -Wuseless-cast (hundreds of spots).
add_library(brellows_warnings INTERFACE)
if(NOT EMSCRIPTEN AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(brellows_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wcast-qual -Wformat=2 -Wimplicit-fallthrough
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>
    $<$<BOOL:${BRELLOWS_WERROR}>:-Werror>)
  # g++ 12 at -O2 warns falsely on std::string built from a literal and a
  # string (GCC bug 105329, fixed in 13): keep it a warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(brellows_warnings INTERFACE $<$<BOOL:${BRELLOWS_WERROR}>:-Wno-error=restrict>)
  endif()
endif()
