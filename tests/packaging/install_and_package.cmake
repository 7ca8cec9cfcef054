# Installs the build into a fresh prefix, checks where the files land and
# that the uninstall target removes them again, then makes the Debian
# package and checks its files, what it declares and that lintian finds
# nothing to warn about. The files that name the program's path name that
# of their own install.
# Run as: cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DLINTIAN=... -P install_and_package.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# The service file's ExecStart must name the program of this very install.
function(expect_exec_start unit binary)
  file(STRINGS ${unit} exec_start REGEX "^ExecStart=")
  if(NOT exec_start STREQUAL "ExecStart=${binary} -C %f")
    message(FATAL_ERROR "${unit} starts '${exec_start}', not ${binary} -C %f")
  endif()
endfunction()

# Every line of the example crontab that runs the program names `binary`.
function(expect_cron_lines crontab binary)
  file(STRINGS ${crontab} lines REGEX "^#?30 4 ")
  list(LENGTH lines count)
  if(count EQUAL 0)
    message(FATAL_ERROR "${crontab} holds no crontab line")
  endif()
  foreach(line IN LISTS lines)
    string(FIND "${line}" " ${binary} -C /srv/maze" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${crontab} runs another program than ${binary}: ${line}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed bin/nightjob share/man/man8/nightjob.8.gz lib/systemd/system/nightjob@.service
                  lib/systemd/system/nightjob@.timer share/doc/nightjob/LICENSE share/doc/nightjob/copyright
                  share/doc/nightjob/changelog.gz share/doc/nightjob/examples/nightjob.cron
                  share/doc/nightjob/examples/nightjob.logrotate share/bash-completion/completions/nightjob)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "cmake --install did not install ${installed}")
  endif()
endforeach()
expect_exec_start(${prefix}/lib/systemd/system/nightjob@.service ${prefix}/bin/nightjob)
expect_cron_lines(${prefix}/share/doc/nightjob/examples/nightjob.cron ${prefix}/bin/nightjob)
# The lintian overrides are the package's alone.
if(EXISTS ${prefix}/share/lintian)
  message(FATAL_ERROR "cmake --install installed share/lintian")
endif()

# The uninstall target removes every file the install made, and the
# directories of nightjob's own.
file(STRINGS ${BUILD_DIR}/install_manifest.txt manifest)
run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target uninstall)
foreach(file IN LISTS manifest)
  if(EXISTS ${file} OR IS_SYMLINK ${file})
    message(FATAL_ERROR "the uninstall target left ${file}")
  endif()
endforeach()
file(GLOB_RECURSE left LIST_DIRECTORIES false ${prefix}/*)
if(left OR EXISTS ${prefix}/share/doc/nightjob)
  message(FATAL_ERROR "the uninstall target left ${left} ${prefix}/share/doc/nightjob")
endif()

run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/package)
file(GLOB packages ${WORK_DIR}/package/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${packages}")
endif()

# The units lie under /usr/lib/systemd/system, as a merged /usr wants; the example crontab lines and
# logrotate file are documentation only, never files cron or logrotate would
# read.
run(dpkg-deb --contents ${packages})
foreach(packaged "-rwxr-xr-x usr/bin/nightjob" "-rw-r--r-- usr/share/man/man8/nightjob.8.gz"
                 "-rw-r--r-- usr/lib/systemd/system/nightjob@.service" "-rw-r--r-- usr/lib/systemd/system/nightjob@.timer"
                 "-rw-r--r-- usr/share/doc/nightjob/copyright" "-rw-r--r-- usr/share/doc/nightjob/changelog.gz"
                 "-rw-r--r-- usr/share/doc/nightjob/LICENSE"
                 "-rw-r--r-- usr/share/doc/nightjob/examples/nightjob.cron"
                 "-rw-r--r-- usr/share/doc/nightjob/examples/nightjob.logrotate"
                 "-rw-r--r-- usr/share/bash-completion/completions/nightjob"
                 "-rw-r--r-- usr/share/lintian/overrides/nightjob")
  string(REPLACE " " " root/root +[0-9]+ [-0-9]+ [0-9:]+ \\./" entry "${packaged}")
  if(NOT output MATCHES "(^|\n)${entry}\n")
    message(FATAL_ERROR "the package lacks ${packaged}:\n${output}")
  endif()
endforeach()
if(output MATCHES "/etc/|\\.wants/|/man1/")
  message(FATAL_ERROR "the package installs configuration, enables a unit or keeps section 1:\n${output}")
endif()
run(dpkg-deb -x ${packages} ${WORK_DIR}/unpacked)
expect_exec_start(${WORK_DIR}/unpacked/usr/lib/systemd/system/nightjob@.service /usr/bin/nightjob)
expect_cron_lines(${WORK_DIR}/unpacked/usr/share/doc/nightjob/examples/nightjob.cron /usr/bin/nightjob)

# No maintainer script: installing the package enables and starts nothing.
run(dpkg-deb --info ${packages})
if(output MATCHES "(pre|post)(inst|rm)|config")
  message(FATAL_ERROR "the package has maintainer scripts:\n${output}")
endif()

run(dpkg-deb --field ${packages} Maintainer Section Description Depends)
foreach(field "Maintainer: [^\n]+<[^>]+@[^>]+>" "Section: admin" "Description: [^\n]+\n [^\n]+"
              "Depends: [^\n]*libc6 \\(>= [0-9.]+\\)")
  if(NOT output MATCHES "${field}")
    message(FATAL_ERROR "the package's control fields lack ${field}:\n${output}")
  endif()
endforeach()

# lintian's own exit status counts errors only; a warning fails here too.
execute_process(COMMAND ${LINTIAN} --info --display-info --pedantic ${packages}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(output MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian reports errors or warnings:\n${output}${errors}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
