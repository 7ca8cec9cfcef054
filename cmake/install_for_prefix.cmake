# Part of cmake --install (and so of cpack): the files that name the
# program's path, the systemd units and the example crontab lines, are made
# for the prefix being installed to, so that they name the program this
# install puts in place, whatever prefix --prefix or cpack chose. The units go to
# lib/systemd/system under the prefix: /usr/lib/systemd/system for /usr, the
# one place on a merged-/usr system (Debian 12 and 13 both read it), and
# /usr/local/lib/systemd/system, where systemd looks too, for /usr/local.
# NIGHTJOB_SOURCE_DIR, NIGHTJOB_STAGE, NIGHTJOB_BINDIR and NIGHTJOB_DOCDIR
# come from the install code before this script.
if(IS_ABSOLUTE "${NIGHTJOB_BINDIR}")
  set(NIGHTJOB_INSTALLED_BINDIR "${NIGHTJOB_BINDIR}")
else()
  set(NIGHTJOB_INSTALLED_BINDIR "${CMAKE_INSTALL_PREFIX}/${NIGHTJOB_BINDIR}")
endif()
set(unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")

# Each destination is made in a stage of its own, so that installs to
# several prefixes at once never write the same file.
string(MD5 stage "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(stage "${NIGHTJOB_STAGE}/${stage}")
configure_file("${NIGHTJOB_SOURCE_DIR}/systemd/nightjob@.service.in" "${stage}/nightjob@.service" @ONLY)
configure_file("${NIGHTJOB_SOURCE_DIR}/systemd/nightjob@.timer" "${stage}/nightjob@.timer" COPYONLY)
configure_file("${NIGHTJOB_SOURCE_DIR}/examples/nightjob.cron.in" "${stage}/nightjob.cron" @ONLY)
set(readable PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL DESTINATION "${unit_dir}" TYPE FILE ${readable} FILES "${stage}/nightjob@.service" "${stage}/nightjob@.timer")
if(IS_ABSOLUTE "${NIGHTJOB_DOCDIR}")
  set(examples_dir "${NIGHTJOB_DOCDIR}/examples")
else()
  set(examples_dir "${CMAKE_INSTALL_PREFIX}/${NIGHTJOB_DOCDIR}/examples")
endif()
file(INSTALL DESTINATION "${examples_dir}" TYPE FILE ${readable} FILES "${stage}/nightjob.cron")
