#include "files/directory_flush.h"

#include <cerrno>

#include "files/refusal_failures.h"

namespace nightjob {

namespace {

void requireFlushed(SysResult synced, const CallSite& site) {
  // EINVAL: the file system keeps no directory to flush.
  if (synced.failed() && synced.error != EINVAL) {
    raiseRefused(transferFailure, ".", synced.error, site);
  }
}

}  // namespace

void flushDirectory(Platform& platform, int fd, const CallSite& site) { requireFlushed(platform.fsync(fd), site); }

void flushDirectory(const OpenFile& directory, const CallSite& site) { requireFlushed(directory.trySync(), site); }

}  // namespace nightjob
