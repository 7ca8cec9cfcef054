#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/forwarding_platform.h"

namespace nightjob::fuzzing {

// Reports a broken promise and stops the fuzzer with a crash it records.
[[noreturn]] void brokenPromise(std::string_view what, std::string_view detail = {});

// A fresh directory under the system's temporary directory that becomes
// the current directory of the fuzzing process, and standard output sent
// to /dev/null, once per process.
void enterScratchDirectory();

// Removes every entry of the current directory, read-only ones included.
void clearCurrentDirectory();

// Writes a file of exactly these bytes in the current directory.
void writeFile(const std::string& name, std::string_view bytes);

// The bytes of a file of the current directory; empty when it cannot be read.
std::string readFile(const std::string& name);

// The real platform with the clock stopped at one local time.
class FixedClockPlatform final : public ForwardingPlatform {
 public:
  explicit FixedClockPlatform(const LocalTime& now) : ForwardingPlatform(posixPlatform()), now_(now) {}

  SysResult localTime(LocalTime& now) override {
    now = now_;
    return {};
  }
  void sleepMilliseconds(int) override {}
  bool isTerminal(int) override { return false; }
  bool inForeground(int) override { return false; }
  void onTerminatingSignal(void (*)(int)) override {}

 private:
  LocalTime now_;
};

}  // namespace nightjob::fuzzing
