#include "files/directory_flush.h"

#include <cerrno>

#include "files/refusal_failures.h"

namespace nightjob {

void flushDirectory(const OpenFile& directory, const CallSite& site) {
  SysResult synced = directory.trySync();
  // EINVAL: the file system keeps no directory to flush.
  if (synced.failed() && synced.error != EINVAL) raiseRefused(transferFailure, ".", synced.error, site);
}

}  // namespace nightjob
