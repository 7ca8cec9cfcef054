// Preloaded into a run by a test: the first open of the file named by
// HOLD_OPEN_NAME (its last component) waits until a byte can be read from
// the FIFO HOLD_OPEN_FIFO. The test opens the FIFO for writing, which
// returns once the run is held there, changes the directory, and writes the
// byte that lets the open go on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*OpenAt)(int, const char*, int, ...);

// The C library's openat, behind this shim.
static OpenAt realOpenAt(void) {
  void* symbol = dlsym(RTLD_NEXT, "openat");
  OpenAt function;
  memcpy(&function, &symbol, sizeof function);
  return function;
}

static void holdAt(const char* path) {
  static int held = 0;
  const char* name = getenv("HOLD_OPEN_NAME");
  const char* fifo = getenv("HOLD_OPEN_FIFO");
  if (held || name == NULL || fifo == NULL) return;
  const char* last = strrchr(path, '/');
  if (strcmp(last == NULL ? path : last + 1, name) != 0) return;
  held = 1;
  int fd = realOpenAt()(AT_FDCWD, fifo, O_RDONLY | O_CLOEXEC);
  char byte;
  if (fd >= 0 && read(fd, &byte, 1) >= 0) close(fd);
}

static mode_t modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
}

#define HOLDING_OPEN(function)                        \
  int function(const char* path, int flags, ...) {    \
    va_list arguments;                                \
    va_start(arguments, flags);                       \
    mode_t mode = modeOf(flags, arguments);           \
    va_end(arguments);                                \
    holdAt(path);                                     \
    return realOpenAt()(AT_FDCWD, path, flags, mode); \
  }

#define HOLDING_OPENAT(function)                            \
  int function(int dir, const char* path, int flags, ...) { \
    va_list arguments;                                      \
    va_start(arguments, flags);                             \
    mode_t mode = modeOf(flags, arguments);                 \
    va_end(arguments);                                      \
    holdAt(path);                                           \
    return realOpenAt()(dir, path, flags, mode);            \
  }

HOLDING_OPEN(open)
HOLDING_OPEN(open64)
HOLDING_OPENAT(openat)
HOLDING_OPENAT(openat64)
