#pragma once

#include <utility>

#include "platform/platform.h"

namespace nightjob {

// A descriptor of the program's own, closed when the object goes (or is
// given another), so that no path of a failure leaves it open.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(Platform& platform, int fd) : platform_(&platform), fd_(fd) {}
  OpenFile(OpenFile&& other) noexcept : platform_(other.platform_), fd_(std::exchange(other.fd_, -1)) {}
  OpenFile& operator=(OpenFile&& other) noexcept {
    if (this != &other) {
      (void)close();
      platform_ = other.platform_;
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { (void)close(); }

  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }

  // Closes the file now: the system's answer. The descriptor is released
  // either way; on a closed file nothing happens.
  SysResult close() {
    if (fd_ < 0) return SysResult{};
    return platform_->close(std::exchange(fd_, -1));
  }

 private:
  Platform* platform_ = nullptr;
  int fd_ = -1;
};

}  // namespace nightjob
