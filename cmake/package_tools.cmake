# Read by cpack: the Debian package's Depends line is computed by
# dpkg-shlibdeps, which needs file(1); without them the package would claim
# no dependencies, so packaging stops instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(NIGHTJOB_SHLIBDEPS dpkg-shlibdeps)
  find_program(NIGHTJOB_FILE file)
  if(NOT NIGHTJOB_SHLIBDEPS OR NOT NIGHTJOB_FILE)
    message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps and file: apt-get install -y dpkg-dev file")
  endif()
endif()
