#include "files/replacement.h"

#include <fcntl.h>

#include <cerrno>

#include "files/directory_flush.h"
#include "files/letter_case.h"
#include "files/refusal_failures.h"

namespace nightjob {
namespace {

// A file system without an exclusive rename (exFAT, some FUSE and network
// mounts) refuses the flag with EINVAL; a system without renameat2 says ENOSYS.
bool lacksExclusiveRename(int error) { return error == EINVAL || error == ENOSYS; }

// A file system that makes no hard links refuses link(2) with one of these;
// sshfs, to a server without them, says EACCES. A refusal of another kind
// is met again by the lookup and rename that stand in for the link.
bool refusesLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EACCES; }

// Renames `from` to `to` only while no entry `to` exists (EEXIST otherwise).
// Where the file system has neither an exclusive rename nor hard links, the
// rename follows a lookup of `to`: not atomic, so only a process outside the
// directory's lock, which the run holds, could make `to` in between.
SysResult renameNoReplace(Platform& platform, const std::string& from, const std::string& to) {
  SysResult renamed = platform.renameExclusive(from, to);
  if (!renamed.failed() || !lacksExclusiveRename(renamed.error)) return renamed;
  // A hard link is made only when the name is free; then the old name goes.
  SysResult linked = platform.link(from, to);
  if (!linked.failed()) return platform.unlink(from);
  if (!refusesLinks(linked.error)) return linked;
  FileInfo info;
  SysResult looked = platform.lstat(to, info);
  if (!looked.failed()) return {-1, EEXIST};
  if (looked.error != ENOENT) return looked;
  return platform.rename(from, to);
}

}  // namespace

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
      overExisting ? platform.rename(temporary, storedName) : renameNoReplace(platform, temporary, storedName);
  if (moved.failed()) {
    platform.unlink(temporary);
    raiseRefused(createFailure, storedName, moved.error, site);
  }
  if (!overExisting) directory.noteCreated(storedName);

  // The rename itself must reach the disk before the run goes on.
  flushDirectory(openFile(platform, ".", O_RDONLY | O_DIRECTORY, 0, transferFailure, site), site);
}

}  // namespace nightjob
