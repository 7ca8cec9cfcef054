# Installs the build into a staging prefix and has systemd-analyze verify
# the timer and service there, against the installed program and manual
# page, for a directory that exists and for one that does not; any
# complaint fails, since verify exits 0 after a line it ignores. A run
# that finds another working (exit 75) is retried, and the service ends a
# run that is held (stopped) after an hour. The
# service must leave a missing directory to nightjob, which names it in the
# journal and exits 2, so its one writable path carries the "-" that makes
# systemd pass over a path that does not exist.
# Run as: cmake -DBUILD_DIR=... -DWORK_DIR=... -DSYSTEMD_ANALYZE=... -P verify_systemd_units.cmake

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/usr
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()
set(ENV{MANPATH} ${WORK_DIR}/usr/share/man)
set(units ${WORK_DIR}/usr/lib/systemd/system)
file(STRINGS ${units}/nightjob@.service writable REGEX "^ReadWritePaths=")
if(NOT writable STREQUAL "ReadWritePaths=-%f")
  message(FATAL_ERROR "the service writes '${writable}', not ReadWritePaths=-%f")
endif()
# Exit status 75, another run working in the directory, is retried after
# minutes; 1 and 2 are not.
foreach(line "Restart=on-failure" "RestartPreventExitStatus=1 2" "RestartSec=5min")
  string(REGEX REPLACE "=.*" "=" key "${line}")
  file(STRINGS ${units}/nightjob@.service found REGEX "^${key}")
  if(NOT found STREQUAL line)
    message(FATAL_ERROR "the service has '${found}', not ${line}")
  endif()
endforeach()
# A run stopped by the directory's owner must not hold every later night.
file(STRINGS ${units}/nightjob@.service timeout REGEX "^TimeoutStartSec=")
if(NOT timeout STREQUAL "TimeoutStartSec=1h")
  message(FATAL_ERROR "the service's start timeout is '${timeout}', not TimeoutStartSec=1h")
endif()
execute_process(COMMAND ${SYSTEMD_ANALYZE} verify ${units}/nightjob@.timer ${units}/nightjob@.service
                        nightjob@srv-maze.service nightjob@no-such-game-directory.service
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify (${status}):\n${output}")
endif()

# What the service then starts for a missing directory says so itself.
file(STRINGS ${units}/nightjob@.service exec_start REGEX "^ExecStart=")
string(REGEX REPLACE "^ExecStart=" "" command "${exec_start}")
set(missing ${WORK_DIR}/no-such-game-directory)
string(REPLACE "%f" ${missing} command "${command}")
separate_arguments(command UNIX_COMMAND "${command}")
execute_process(COMMAND ${command} INPUT_FILE /dev/null RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 2 OR NOT output STREQUAL "" OR NOT errors STREQUAL "nightjob: ${missing}: No such file or directory\n")
  message(FATAL_ERROR "the service's command for a missing directory (${status}):\n${output}${errors}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
