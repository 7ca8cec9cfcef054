#pragma once

#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "files/open_file.h"
#include "platform/platform.h"

namespace nightjob {

// How a replacement moves into place at close.
enum class Replacement {
  OverExisting,  // renamed over the existing file of that name
  OnlyIfAbsent,  // moved into place only while no entry of that name exists
};

// The fixed name of the temporary file that replaces `storedName`: hidden
// (a leading dot, so no name or pattern of the run matches it), and the
// same in every run, so a leftover of an interrupted run is found again.
std::string replacementNameFor(std::string_view storedName);

// Removes the temporary file of a replacement of `storedName` that an
// interrupted run left, if there: a stop between a link and an unlink
// leaves it as a second name of the file it replaced. Only for a run that
// holds the directory's lock, which another run's temporary file needs.
void removeLeftoverTemporary(Platform& platform, std::string_view storedName);

// Gives the temporary file open as `file` the permission bits `mode`: a
// refusal only where it keeps another mode and the file system could have
// given it this one (exFAT's mount options fix every file's mode).
SysResult giveTemporaryMode(const OpenFile& file, unsigned mode);

// Makes the temporary file of a replacement of `storedName`: a leftover of
// an interrupted run is removed first, then the file is created
// exclusively, never through a link, open for `access` and with the
// permission bits `mode` (unless the file system changes no file's mode, as
// exFAT's mount options fix them). The file is open under `storedName`, so
// its failures name the file it replaces, not its temporary stand-in. A
// refusal is the failure `table` gives and leaves no temporary file.
OpenFile createTemporary(Platform& platform, const std::string& storedName, int access, unsigned mode,
                         FailureTable table, const CallSite& site);

// Flushes the temporary file open as `file` to disk, closes it and moves it
// into place as `storedName` as `how` says, then flushes the directory, so
// the old file or the new one is there at every moment, never part of one.
// A failure before the move removes the temporary file.
void moveIntoPlace(Platform& platform, Directory& directory, OpenFile file, const std::string& temporary,
                   const std::string& storedName, Replacement how, const CallSite& site);

}  // namespace nightjob
