# The uninstall target: removes each file that install_manifest.txt lists
# (what the last `cmake --install` of the build put in place, DESTDIR
# included), then the directories of nightjob's own, such as
# share/doc/nightjob, once they are empty. Directories that others share
# (bin, share/man/man8, lib/systemd/system) stay.
# Run as: cmake -DMANIFEST=.../install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  # Each directory left empty, up to the nearest one named nightjob.
  get_filename_component(directory "${file}" DIRECTORY)
  while(directory MATCHES "/nightjob(/|$)" AND IS_DIRECTORY "${directory}")
    file(GLOB left LIST_DIRECTORIES true "${directory}/*")
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE "${directory}")
    get_filename_component(name "${directory}" NAME)
    get_filename_component(directory "${directory}" DIRECTORY)
    if(name STREQUAL "nightjob")
      break()
    endif()
  endwhile()
endforeach()
