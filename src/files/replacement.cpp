#include "files/replacement.h"

#include <fcntl.h>

#include <cerrno>

#include "files/directory_flush.h"
#include "files/letter_case.h"
#include "files/refusal_failures.h"

namespace nightjob {

std::string replacementNameFor(std::string_view storedName) { return "." + smallName(storedName) + ".nightjob-new"; }

void removeLeftoverTemporary(Platform& platform, std::string_view storedName) {
  // A refusal comes back, as its failure, when the run makes that file.
  platform.unlink(replacementNameFor(storedName));
}

SysResult giveTemporaryMode(const OpenFile& file, unsigned mode) {
  SysResult chmodded = file.tryChmod(mode);
  if (!chmodded.failed()) return chmodded;
  // exFAT's mount options fix every mode (EPERM even for the file's owner;
  // fusefat: ENOSYS; EOPNOTSUPP elsewhere), so no file there gets another.
  int error = chmodded.error;
  if (error == EPERM || error == ENOSYS || error == EOPNOTSUPP) return {};
  FileInfo info;
  if (!file.tryStat(info).failed() && info.mode == mode) return {};
  return chmodded;
}

OpenFile createTemporary(Platform& platform, const std::string& storedName, int access, unsigned mode,
                         FailureTable table, const CallSite& site) {
  std::string temporary = replacementNameFor(storedName);
  platform.unlink(temporary);  // left by an interrupted run, if there
  SysResult opened = platform.open(temporary, access | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (opened.failed()) raiseRefused(table, storedName, opened.error, site);
  OpenFile file(platform, opened.descriptor(), storedName);
  SysResult chmodded = giveTemporaryMode(file, mode);
  if (chmodded.failed()) {
    (void)file.close();
    platform.unlink(temporary);
    raiseRefused(table, storedName, chmodded.error, site);
  }
  return file;
}

void moveIntoPlace(Platform& platform, Directory& directory, OpenFile file, const std::string& temporary,
                   const std::string& storedName, Replacement how, const CallSite& site) {
  SysResult synced = file.trySync();
  if (synced.failed()) {
    (void)file.close();
    platform.unlink(temporary);
    raiseRefused(transferFailure, storedName, synced.error, site);
  }
  SysResult closed = file.close();
  if (closed.failed()) {
    platform.unlink(temporary);
    raiseRefused(transferFailure, storedName, closed.error, site);
  }

  bool overExisting = how == Replacement::OverExisting;
  SysResult moved =
      overExisting ? platform.rename(temporary, storedName) : platform.renameNoReplace(temporary, storedName);
  if (moved.failed()) {
    platform.unlink(temporary);
    raiseRefused(createFailure, storedName, moved.error, site);
  }
  if (!overExisting) directory.noteCreated(storedName);

  // The rename itself must reach the disk before the run goes on.
  flushDirectory(openFile(platform, ".", O_RDONLY | O_DIRECTORY, 0, transferFailure, site), site);
}

}  // namespace nightjob
