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

namespace {

std::atomic<bool> held{false};

using OpenCall = int (*)(const char*, int, ...);

OpenCall next(const char* name) { return reinterpret_cast<OpenCall>(::dlsym(RTLD_NEXT, name)); }

void holdAt(const char* path) {
  const char* file = std::getenv("NIGHTJOB_HOLD_FILE");
  const char* dir = std::getenv("NIGHTJOB_HOLD_DIR");
  if (file == nullptr || dir == nullptr || std::strcmp(path, file) != 0 || held.exchange(true)) return;
  static OpenCall open = next("open");
  std::string base(dir);
  int says = open((base + "/held").c_str(), O_WRONLY | O_CLOEXEC);
  if (says >= 0) {
    (void)!::write(says, "h", 1);
    ::close(says);
  }
  int waits = open((base + "/release").c_str(), O_RDONLY | O_CLOEXEC);
  if (waits >= 0) {
    char byte;
    (void)!::read(waits, &byte, 1);
    ::close(waits);
  }
}

}  // namespace

// The program opens its files by open(), which this takes the place of.
extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  unsigned mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, unsigned) : 0;
  va_end(arguments);
  holdAt(path);
  static OpenCall real = next("open");
  return real(path, flags, mode);
}
