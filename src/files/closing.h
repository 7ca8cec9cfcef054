#pragma once

#include "platform/platform.h"

namespace nightjob {

// Closes a descriptor of the program's own when it goes out of scope.
struct Closing {
  Closing(Platform& platform, int fd) : platform(platform), fd(fd) {}
  Closing(const Closing&) = delete;
  Closing& operator=(const Closing&) = delete;
  ~Closing() { platform.close(fd); }

  Platform& platform;
  int fd;
};

}  // namespace nightjob
