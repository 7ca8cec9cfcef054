#pragma once

#include <utility>

#include "platform/platform.h"

namespace nightjob {

// A descriptor the program opened, closed when the object goes (or is given
// another), so that no path of a failure leaves it open. Moved, never
// copied.
class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  OwnedDescriptor(Platform& platform, int fd) : platform_(&platform), fd_(fd) {}
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : platform_(other.platform_), fd_(std::exchange(other.fd_, -1)) {}
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
    if (this != &other) {
      (void)close();
      platform_ = other.platform_;
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() { (void)close(); }

  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  Platform& platform() const { return *platform_; }

  // Closes the descriptor now: the system's answer. It is released either
  // way; on a closed one nothing happens.
  SysResult close() {
    if (fd_ < 0) return SysResult{};
    return platform_->close(std::exchange(fd_, -1));
  }

 private:
  Platform* platform_ = nullptr;
  int fd_ = -1;
};

}  // namespace nightjob
