# Installs the build into a staging prefix and has systemd-analyze verify
# the timer and service there, against the installed program and manual
# page; any complaint fails, since verify exits 0 after a line it ignores.
# Run as: cmake -DBUILD_DIR=... -DWORK_DIR=... -DSYSTEMD_ANALYZE=... -P verify_systemd_units.cmake

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/usr
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()
set(ENV{MANPATH} ${WORK_DIR}/usr/share/man)
set(units ${WORK_DIR}/usr/lib/systemd/system)
execute_process(COMMAND ${SYSTEMD_ANALYZE} verify ${units}/nightjob@.timer ${units}/nightjob@.service
                        nightjob@srv-maze.service
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify (${status}):\n${output}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
