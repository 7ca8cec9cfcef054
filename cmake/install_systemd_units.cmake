# Part of cmake --install (and so of cpack): the systemd units are made for
# the prefix being installed to, so that ExecStart names the program this
# install puts in place, whatever prefix --prefix or cpack chose. They go to
# lib/systemd/system under the prefix: /usr/lib/systemd/system for /usr, the
# one place on a merged-/usr system (Debian 12 and 13 both read it), and
# /usr/local/lib/systemd/system, where systemd looks too, for /usr/local.
# NIGHTJOB_UNIT_SOURCES, NIGHTJOB_UNIT_STAGE and NIGHTJOB_BINDIR come from the
# install code before this script.
if(IS_ABSOLUTE "${NIGHTJOB_BINDIR}")
  set(NIGHTJOB_INSTALLED_BINDIR "${NIGHTJOB_BINDIR}")
else()
  set(NIGHTJOB_INSTALLED_BINDIR "${CMAKE_INSTALL_PREFIX}/${NIGHTJOB_BINDIR}")
endif()
set(unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")

# Each destination is made in a stage of its own, so that installs to
# several prefixes at once never write the same file.
string(MD5 stage "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(stage "${NIGHTJOB_UNIT_STAGE}/${stage}")
configure_file("${NIGHTJOB_UNIT_SOURCES}/nightjob@.service.in" "${stage}/nightjob@.service" @ONLY)
configure_file("${NIGHTJOB_UNIT_SOURCES}/nightjob@.timer" "${stage}/nightjob@.timer" COPYONLY)
file(INSTALL DESTINATION "${unit_dir}" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES "${stage}/nightjob@.service" "${stage}/nightjob@.timer")
