// Preloaded into a run by the tests: the file system it sees refuses an
// exclusive rename and hard links, as exFAT and some FUSE and network
// mounts do (renameat2 with flags: EINVAL; link and linkat: EPERM).
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

extern "C" int renameat2(int, const char*, int, const char*, unsigned int flags) {
  (void)flags;
  errno = EINVAL;
  return -1;
}

extern "C" int link(const char*, const char*) {
  errno = EPERM;
  return -1;
}

extern "C" int linkat(int, const char*, int, const char*, int) {
  errno = EPERM;
  return -1;
}
