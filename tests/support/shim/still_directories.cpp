// Preloaded into a run by the tests: every directory it looks at keeps the
// same old stamps whatever is made or removed in it, as on a mount whose
// server never changes them or stamps with a clock behind ours.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "library_symbol.h"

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

// The C library's own `name`, behind this shim, called with `arguments`;
// what it gives a directory is stilled.
template <typename Stat, typename... Arguments>
int stilled(const char* name, Stat* st, Arguments... arguments) {
  using Call = int (*)(Arguments..., Stat*);
  auto call = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, librarySymbol(name, true).c_str()));
  return still(call(arguments..., st), st);
}

template <typename Stat>
int stilledAt(const char* name, int dir, const char* path, Stat* st, int flags) {
  using Call = int (*)(int, const char*, Stat*, int);
  auto call = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, librarySymbol(name, true).c_str()));
  return still(call(dir, path, st, flags), st);
}

}  // namespace

// Each call under the name the program gives it. Built with the program's
// 64-bit offsets and times, the headers make each the very symbol the
// program calls (stat64, or __stat64_time64 on a 32-bit system), whose
// struct stat is the one declared here.
extern "C" int stat(const char* path, struct stat* st) { return stilled("stat", st, path); }
extern "C" int lstat(const char* path, struct stat* st) { return stilled("lstat", st, path); }
extern "C" int fstat(int fd, struct stat* st) { return stilled("fstat", st, fd); }
extern "C" int fstatat(int dir, const char* path, struct stat* st, int flags) {
  return stilledAt("fstatat", dir, path, st, flags);
}
