#pragma once

#include <string>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "platform/platform.h"

namespace nightjob {

// The fixed reason when the backup does not hold the roster's bytes.
inline constexpr const char* kNotACopy = "not a copy of user.maz after the copy command";

// Checks, after the copy command, that the backup is a byte-for-byte copy
// of the roster: both looked up afresh and opened without following a link,
// both regular files, compared a bounded piece at a time. "Path/File access
// error" when the backup is missing, not a regular file or holds other
// bytes; a roster that cannot be read gives the failure of a data file
// opened for reading. A backup that holds them is then flushed to disk, and
// after it the directory open on `directoryFd`; a refused flush of the
// backup is the failure of a refused write of it.
void checkBackupCopy(Platform& platform, Directory& directory, const std::string& rosterName,
                     const std::string& backupName, int directoryFd, const CallSite& site = CallSite::current());

// Copies the bytes of the data file `from` into `to` (created or cut to
// length 0), a bounded piece at a time: what the copy command does, for a
// run that runs no command. "Path/File access error" when either cannot
// be opened, read or written.
void copyDataFile(Platform& platform, const std::string& from, const std::string& to,
                  const CallSite& site = CallSite::current());

}  // namespace nightjob
