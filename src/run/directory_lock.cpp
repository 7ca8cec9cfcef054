#include "run/directory_lock.h"

#include <sys/file.h>

#include <cerrno>

#include "platform/refusal.h"

namespace nightjob {
namespace {

// The exit status of a run that another run keeps out: try again later.
constexpr int kDirectoryBusy = 75;

}  // namespace

std::optional<StartRefusal> lockDirectory(Platform& platform, int directoryFd, int operation) {
  SysResult locked = platform.flock(directoryFd, operation | LOCK_NB);
  if (!locked.failed()) return std::nullopt;
  if (locked.error == EWOULDBLOCK) return StartRefusal{"another run is working in this directory", kDirectoryBusy};
  warnOnStandardError(platform,
                      "cannot lock this directory (" + errorText(locked.error) + "); going on without the lock");
  return std::nullopt;
}

}  // namespace nightjob
