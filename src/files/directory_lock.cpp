#include "files/directory_lock.h"

#include <sys/file.h>

#include <cerrno>

#include "platform/refusal.h"
#include "text/standard_error.h"

namespace nightjob {
namespace {

// The exit status of a run that another run keeps out: try again later.
constexpr int kDirectoryBusy = 75;

}  // namespace

void lockDirectory(Platform& platform, const EnteredDirectory& directory, int operation) {
  SysResult locked = platform.flock(directory.fd(), operation | LOCK_NB);
  if (!locked.failed()) return;
  if (locked.error == EWOULDBLOCK) raiseRefusal("another run is working in this directory", kDirectoryBusy);
  warnOnStandardError(platform,
                      "cannot lock this directory (" + errorText(locked.error) + "); going on without the lock");
}

}  // namespace nightjob
