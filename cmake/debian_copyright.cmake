# The Debian package's copyright file, in the machine-readable format: its
# licence paragraph is LICENSE's text after the title and the copyright
# line, so the two never differ. The changelog's latest version must be
# the project's, or the package would describe another release.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE NIGHTJOB_LICENSE_PARAGRAPHS)
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" NIGHTJOB_LICENSE_PARAGRAPHS "${NIGHTJOB_LICENSE_PARAGRAPHS}")
string(STRIP "${NIGHTJOB_LICENSE_PARAGRAPHS}" NIGHTJOB_LICENSE_PARAGRAPHS)
string(REPLACE "\n\n" "\n.\n" NIGHTJOB_LICENSE_PARAGRAPHS "${NIGHTJOB_LICENSE_PARAGRAPHS}")
string(REPLACE "\n" "\n " NIGHTJOB_LICENSE_PARAGRAPHS " ${NIGHTJOB_LICENSE_PARAGRAPHS}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)

file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog NIGHTJOB_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT NIGHTJOB_CHANGELOG_TOP MATCHES "^nightjob \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${NIGHTJOB_CHANGELOG_TOP}', "
                      "not an entry for nightjob ${PROJECT_VERSION}")
endif()
