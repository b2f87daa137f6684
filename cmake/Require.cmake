# brellows_require(FOUND WHAT PACKAGE): stops the configure when a required
# library is missing, naming the Debian package that brings it
# (scripts/deps.sh lists them all; scripts/test and scripts/play install them).
function(brellows_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} is missing. Install the Debian package ${package} "
      "(apt-get install ${package}), or run scripts/test, which installs every build dependency.")
  endif()
endfunction()
