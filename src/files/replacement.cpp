#include "files/replacement.h"

#include <fcntl.h>

#include "files/closing.h"
#include "files/directory_flush.h"
#include "files/letter_case.h"
#include "files/refusal_failures.h"
#include "platform/refusal.h"

namespace nightjob {

std::string replacementNameFor(std::string_view storedName) { return "." + smallName(storedName) + ".nightjob-new"; }

void removeLeftoverTemporary(Platform& platform, std::string_view storedName) {
  // A refusal comes back, as its failure, when the run makes that file.
  platform.unlink(replacementNameFor(storedName));
}

SysResult createTemporary(Platform& platform, const std::string& temporary, int access, unsigned mode) {
  platform.unlink(temporary);  // left by an interrupted run, if there
  SysResult opened = platform.open(temporary, access | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (opened.failed()) return opened;
  SysResult chmodded = platform.fchmod(static_cast<int>(opened.value), mode);
  if (chmodded.failed()) {
    platform.close(static_cast<int>(opened.value));
    platform.unlink(temporary);
    return chmodded;
  }
  return opened;
}

void moveIntoPlace(Platform& platform, Directory& directory, int fd, const std::string& temporary,
                   const std::string& storedName, Replacement how, const CallSite& site) {
  SysResult synced = platform.fsync(fd);
  if (synced.failed()) {
    platform.close(fd);
    platform.unlink(temporary);
    raiseFailure(transferFailure(synced.error), site, {storedName, errorText(synced.error)});
  }
  SysResult closed = platform.close(fd);
  if (closed.failed()) {
    platform.unlink(temporary);
    raiseFailure(transferFailure(closed.error), site, {storedName, errorText(closed.error)});
  }

  bool overExisting = how == Replacement::OverExisting;
  SysResult moved =
      overExisting ? platform.rename(temporary, storedName) : platform.renameNoReplace(temporary, storedName);
  if (moved.failed()) {
    platform.unlink(temporary);
    raiseFailure(createFailure(moved.error), site, {storedName, errorText(moved.error)});
  }
  if (!overExisting) directory.noteCreated(storedName);

  // The rename itself must reach the disk before the run goes on.
  SysResult dir = platform.open(".", O_RDONLY | O_DIRECTORY, 0);
  if (dir.failed()) raiseFailure(transferFailure(dir.error), site, {".", errorText(dir.error)});
  Closing directoryFile{platform, static_cast<int>(dir.value)};
  flushDirectory(platform, directoryFile.fd, site);
}

}  // namespace nightjob
