# Installs the build into a fresh prefix and makes its Debian package, then
# checks where the files land and what the package declares.
# Run as: cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -P install_and_package.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
foreach(installed bin/nightjob share/man/man8/nightjob.8.gz)
  if(NOT EXISTS ${WORK_DIR}/prefix/${installed})
    message(FATAL_ERROR "cmake --install did not install ${installed}")
  endif()
endforeach()

run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/package)
file(GLOB packages ${WORK_DIR}/package/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${packages}")
endif()

run(dpkg-deb --contents ${packages})
foreach(packaged ./usr/bin/nightjob ./usr/share/man/man8/nightjob.8.gz)
  if(NOT output MATCHES " ${packaged}\n")
    message(FATAL_ERROR "the package lacks ${packaged}:\n${output}")
  endif()
endforeach()

run(dpkg-deb --field ${packages} Maintainer Section Description Depends)
foreach(field "Maintainer: [^\n]+<[^>]+@[^>]+>" "Section: games" "Description: [^\n]+\n [^\n]+"
              "Depends: [^\n]*libc6 \\(>= [0-9.]+\\)")
  if(NOT output MATCHES "${field}")
    message(FATAL_ERROR "the package's control fields lack ${field}:\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
