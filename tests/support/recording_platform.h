#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/forwarding_platform.h"

namespace nightjob::testing {

// The real platform, with every write recorded and any call made to fail.
// Writes to standard output and standard error are recorded only, so a
// console's bytes can be compared exactly. The terminal calls answer as
// configured, never touching a real terminal.
class RecordingPlatform final : public ForwardingPlatform {
 public:
  struct Write {
    int fd;
    std::string bytes;
  };

  RecordingPlatform();

  // Makes the next call of that name (e.g. "write", "fsync", "rename")
  // fail with `error`, after letting `skip` of them through.
  void failCall(const std::string& call, int error, int skip = 0);
  // Lets writes to files store only this many more bytes in all; the
  // write that reaches the limit stores what fits, the next gives ENOSPC.
  void limitDiskSpace(long long bytes) { space_ = bytes; }
  // Every call made, by name, in order.
  const std::vector<std::string>& calls() const { return calls_; }
  // The writes made to files (not to the standard streams).
  std::vector<Write> fileWrites() const;
  // All bytes written to standard output, in order.
  std::string standardOutput() const;

  // The terminal as the fake shows it.
  bool terminal = false;
  TerminalSize size{25, 80};

  SysResult open(const std::string& path, int flags, unsigned mode) override;
  SysResult close(int fd) override;
  SysResult read(int fd, void* buffer, std::size_t count) override;
  SysResult write(int fd, const void* buffer, std::size_t count) override;
  SysResult pread(int fd, void* buffer, std::size_t count, off_t offset) override;
  SysResult pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override;
  SysResult fsync(int fd) override;
  SysResult fstat(int fd, FileInfo& info) override;
  SysResult fchmod(int fd, unsigned mode) override;
  SysResult fchown(int fd, uid_t owner, gid_t group) override;
  SysResult lstat(const std::string& path, FileInfo& info) override;
  SysResult unlink(const std::string& path) override;
  SysResult rename(const std::string& from, const std::string& to) override;
  SysResult renameNoReplace(const std::string& from, const std::string& to) override;
  SysResult listDirectory(const std::string& path, const EntryNames& each) override;
  void sleepMilliseconds(int milliseconds) override;
  bool isTerminal(int fd) override;
  bool inForeground(int fd) override;
  SysResult getTerminalMode(int fd, termios& mode) override;
  SysResult setTerminalMode(int fd, const termios& mode) override;
  SysResult terminalSize(int fd, TerminalSize& size) override;
  SysResult readWithTimeout(int fd, void* buffer, std::size_t count, int timeoutMilliseconds) override;
  SysResult discardInput(int fd) override;
  std::vector<std::string> environment() override;
  SysResult runProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  void onTerminatingSignal(void (*handler)(int signal)) override;
  [[noreturn]] void dieBySignal(int signal) override;

 private:
  struct Fault {
    int error;
    int skip;
  };
  // Records the call; the errno it must fail with, or 0.
  int enter(const std::string& call);

  std::vector<std::string> calls_;
  std::map<std::string, Fault> faults_;
  std::vector<Write> writes_;
  long long space_ = -1;  // unlimited
};

}  // namespace nightjob::testing
