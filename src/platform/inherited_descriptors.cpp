// The calls of Linux alone that keep root's descriptors from the command
// where posix_spawn cannot close them: close_range(2) and /proc/self/fd.
// A port to another system starts here.
#include "platform/inherited_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace nightjob {
namespace {

int markCloseOnExec(int fd) {
  int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0) return errno == EBADF ? 0 : errno;
  if ((flags & FD_CLOEXEC) != 0) return 0;
  return ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0 ? errno : 0;
}

}  // namespace

int markListedCloseOnExec(int lowest) {
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      if (error == 0) error = errno;
      break;
    }
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    // "." and "..", and the listing's own descriptor, which closes with it.
    if (end == entry->d_name || *end != '\0' || fd < lowest || fd == ::dirfd(listing)) continue;
    if (int refused = markCloseOnExec(static_cast<int>(fd)); refused != 0 && error == 0) error = refused;
  }
  ::closedir(listing);
  return error;
}

int markCloseOnExecUpToLimit(int lowest) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) < 0) return errno;
  // A limit lowered since a descriptor above it was opened hides that one:
  // the hard limit is the highest number one can have been given.
  rlim_t highest = limit.rlim_max == RLIM_INFINITY ? limit.rlim_cur : limit.rlim_max;
  for (auto fd = static_cast<rlim_t>(lowest); fd < highest && fd <= static_cast<rlim_t>(INT_MAX); ++fd) {
    if (int refused = markCloseOnExec(static_cast<int>(fd))) return refused;
  }
  return 0;
}

int markCloseOnExecFrom(int lowest) {
#ifdef CLOSE_RANGE_CLOEXEC
  if (::close_range(static_cast<unsigned>(lowest), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return 0;
  // Older kernels know no close_range (ENOSYS) or not this flag (EINVAL).
  if (errno != ENOSYS && errno != EINVAL) return errno;
#endif
  int listed = markListedCloseOnExec(lowest);
  if (listed != ENOENT && listed != EACCES) return listed;
  return markCloseOnExecUpToLimit(lowest);
}

}  // namespace nightjob
