#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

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
class FixedClockPlatform final : public Platform {
 public:
  explicit FixedClockPlatform(LocalTime now) : real_(posixPlatform()), now_(now) {}

  SysResult open(const std::string& path, int flags, unsigned mode) override { return real_.open(path, flags, mode); }
  SysResult close(int fd) override { return real_.close(fd); }
  SysResult read(int fd, void* buffer, std::size_t count) override { return real_.read(fd, buffer, count); }
  SysResult write(int fd, const void* buffer, std::size_t count) override { return real_.write(fd, buffer, count); }
  SysResult pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return real_.pread(fd, buffer, count, offset);
  }
  SysResult pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return real_.pwrite(fd, buffer, count, offset);
  }
  SysResult fsync(int fd) override { return real_.fsync(fd); }
  SysResult fstat(int fd, FileInfo& info) override { return real_.fstat(fd, info); }
  SysResult fchmod(int fd, unsigned mode) override { return real_.fchmod(fd, mode); }
  SysResult fchown(int fd, uid_t owner, gid_t group) override { return real_.fchown(fd, owner, group); }
  SysResult lstat(const std::string& path, FileInfo& info) override { return real_.lstat(path, info); }
  SysResult unlink(const std::string& path) override { return real_.unlink(path); }
  SysResult rename(const std::string& from, const std::string& to) override { return real_.rename(from, to); }
  SysResult renameNoReplace(const std::string& from, const std::string& to) override {
    return real_.renameNoReplace(from, to);
  }
  SysResult listDirectory(const std::string& path, const EntryNames& each) override {
    return real_.listDirectory(path, each);
  }
  unsigned umask() override { return real_.umask(); }
  LocalTime localTime() override { return now_; }
  void sleepMilliseconds(int) override {}
  bool isTerminal(int) override { return false; }
  bool inForeground(int) override { return false; }
  SysResult getTerminalMode(int fd, termios& mode) override { return real_.getTerminalMode(fd, mode); }
  SysResult setTerminalMode(int fd, const termios& mode) override { return real_.setTerminalMode(fd, mode); }
  SysResult terminalSize(int fd, TerminalSize& size) override { return real_.terminalSize(fd, size); }
  SysResult readWithTimeout(int fd, void* buffer, std::size_t count, int timeoutMilliseconds) override {
    return real_.readWithTimeout(fd, buffer, count, timeoutMilliseconds);
  }
  SysResult discardInput(int fd) override { return real_.discardInput(fd); }
  std::vector<std::string> environment() override { return real_.environment(); }
  SysResult runProgram(const std::string& program, const std::vector<std::string>& arguments) override {
    return real_.runProgram(program, arguments);
  }
  void onTerminatingSignal(void (*)(int)) override {}
  [[noreturn]] void dieBySignal(int signal) override { real_.dieBySignal(signal); }

 private:
  Platform& real_;
  LocalTime now_;
};

}  // namespace nightjob::fuzzing
