// Preloaded into a run by the tests: every directory it looks at keeps the
// same old stamps whatever is made or removed in it, as on a mount whose
// server never changes them or stamps with a clock behind ours.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Long before any run, even under a faked clock: stamps that seem old
// enough to show every change.
constexpr time_t kStillStamp = 1;

template <typename Stat>
int still(int result, Stat* st) {
  if (result == 0 && S_ISDIR(st->st_mode)) {
    st->st_mtim = {kStillStamp, 0};
    st->st_ctim = {kStillStamp, 0};
  }
  return result;
}

template <typename Call>
Call real(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// Every name the C library gives these calls, so that the shim does not
// depend on how the program was built (large-file names included).
#define STILL_PATH_STAT(name, Stat)                 \
  extern "C" int name(const char* path, Stat* st) { \
    using Call = int (*)(const char*, Stat*);       \
    static const Call call = real<Call>(#name);     \
    return still(call(path, st), st);               \
  }
STILL_PATH_STAT(stat, struct stat)
STILL_PATH_STAT(stat64, struct stat64)
STILL_PATH_STAT(lstat, struct stat)
STILL_PATH_STAT(lstat64, struct stat64)

#define STILL_FD_STAT(name, Stat)               \
  extern "C" int name(int fd, Stat* st) {       \
    using Call = int (*)(int, Stat*);           \
    static const Call call = real<Call>(#name); \
    return still(call(fd, st), st);             \
  }
STILL_FD_STAT(fstat, struct stat)
STILL_FD_STAT(fstat64, struct stat64)

#define STILL_AT_STAT(name, Stat)                                       \
  extern "C" int name(int dir, const char* path, Stat* st, int flags) { \
    using Call = int (*)(int, const char*, Stat*, int);                 \
    static const Call call = real<Call>(#name);                         \
    return still(call(dir, path, st, flags), st);                       \
  }
STILL_AT_STAT(fstatat, struct stat)
STILL_AT_STAT(fstatat64, struct stat64)
