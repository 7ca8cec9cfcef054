// Preloaded into a run by the tests: the process's first open of the file
// named by NIGHTJOB_HOLD_FILE (as the program names it) waits until the test
// lets it go. It says so with a byte written to the FIFO NIGHTJOB_HOLD_DIR/held,
// then waits for a byte on NIGHTJOB_HOLD_DIR/release.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library_symbol.h"

namespace {

std::atomic<bool> held{false};

// The C library's openat, behind this shim: every open goes on through it.
int realOpenAt(int dir, const char* path, int flags, unsigned mode) {
  using OpenAt = int (*)(int, const char*, int, ...);
  static const auto real = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, librarySymbol("openat", false).c_str()));
  return real(dir, path, flags, mode);
}

void holdAt(const char* path) {
  const char* file = std::getenv("NIGHTJOB_HOLD_FILE");
  const char* dir = std::getenv("NIGHTJOB_HOLD_DIR");
  if (file == nullptr || dir == nullptr || std::strcmp(path, file) != 0 || held.exchange(true)) return;
  std::string base(dir);
  int says = realOpenAt(AT_FDCWD, (base + "/held").c_str(), O_WRONLY | O_CLOEXEC, 0);
  if (says >= 0) {
    (void)!::write(says, "h", 1);
    ::close(says);
  }
  int waits = realOpenAt(AT_FDCWD, (base + "/release").c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (waits >= 0) {
    char byte;
    (void)!::read(waits, &byte, 1);
    ::close(waits);
  }
}

// The mode argument of an open, passed only with the flags that create.
unsigned modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, unsigned) : 0;
}

int holdThenOpen(int dir, const char* path, int flags, unsigned mode) {
  holdAt(path);
  return realOpenAt(dir, path, flags, mode);
}

}  // namespace

// Every open of a path, and the checked forms that _FORTIFY_SOURCE calls
// when no mode is passed. Built with the program's 64-bit offsets, the
// headers give each the very symbol the program calls (open64, or open
// where no other exists).
#define HOLDING_OPEN(name)                                \
  extern "C" int name(const char* path, int flags, ...) { \
    va_list arguments;                                    \
    va_start(arguments, flags);                           \
    unsigned mode = modeOf(flags, arguments);             \
    va_end(arguments);                                    \
    return holdThenOpen(AT_FDCWD, path, flags, mode);     \
  }
#define HOLDING_OPENAT(name)                                       \
  extern "C" int name(int dir, const char* path, int flags, ...) { \
    va_list arguments;                                             \
    va_start(arguments, flags);                                    \
    unsigned mode = modeOf(flags, arguments);                      \
    va_end(arguments);                                             \
    return holdThenOpen(dir, path, flags, mode);                   \
  }

HOLDING_OPEN(open)
HOLDING_OPENAT(openat)

// The fortified entry points of the C library, under their own (reserved) names.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __open_2(const char* path, int flags) { return holdThenOpen(AT_FDCWD, path, flags, 0); }
extern "C" int __openat_2(int dir, const char* path, int flags) { return holdThenOpen(dir, path, flags, 0); }
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
