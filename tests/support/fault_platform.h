#pragma once

#include <unistd.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"

namespace nightjob::testing {

// The fake platform with a seam in front of every file, terminal and
// process call: each such call is recorded, and a test can fail any one of
// them, cut writes short, or give the process another environment. Writes
// are recorded too; those to standard output and standard error are
// recorded only, so a console's bytes can be compared exactly. The terminal
// calls answer as configured, never touching a real terminal. Everything
// else reaches the system.
class FaultPlatform final : public FakePlatform {
 public:
  // One call as made: its name ("lstat", "pwrite", ...) and the path it
  // named, or the descriptor as text for calls on a descriptor.
  struct Call {
    std::string name;
    std::string subject;
  };

  // The bytes one write took.
  struct Write {
    int fd;
    std::string bytes;
  };

  std::vector<Call> calls;

  // Asked before each call: an errno to fail it with, or 0 to let it run.
  std::function<int(const Call& call)> fault;
  // When set, a positioned write takes at most this many bytes.
  std::optional<std::size_t> pwriteLimit;
  // When set, the environment strings given instead of the process's.
  std::optional<std::vector<std::string>> environmentStrings;

  // The terminal as the fake shows it on every descriptor: one that never
  // answers a cursor report.
  bool terminal = false;
  TerminalSize size{25, 80};
  // The descriptor the terminal opened anew for reading is given, never a
  // real one.
  static constexpr int kTerminalForReading = 1000;

  // How many calls of that name were made.
  int count(std::string_view name) const;
  // Makes the next call of that name (e.g. "write", "fsync", "rename")
  // fail with `error`, after letting `skip` of them through.
  void failCall(const std::string& name, int error, int skip = 0);
  // Lets writes to files store only this many more bytes in all; the
  // write that reaches the limit stores what fits, the next gives ENOSPC.
  void limitDiskSpace(long long bytes) { space_ = bytes; }
  // The writes made to files (not to the standard streams), in order.
  std::vector<Write> fileWrites() const;
  // All bytes written to standard output, or to standard error, in order.
  std::string standardOutput() const { return standardStream(STDOUT_FILENO); }
  std::string standardStream(int fd) const;

  SysResult open(const std::string& path, int flags, unsigned mode) override;
  SysResult close(int fd) override;
  SysResult read(int fd, void* buffer, std::size_t count) override;
  SysResult write(int fd, const void* buffer, std::size_t count) override;
  SysResult pread(int fd, void* buffer, std::size_t count, off_t offset) override;
  SysResult pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override;
  SysResult fsync(int fd) override;
  SysResult fdatasync(int fd) override;
  SysResult fstat(int fd, FileInfo& info) override;
  SysResult fchmod(int fd, unsigned mode) override;
  SysResult fchown(int fd, uid_t owner, gid_t group) override;
  SysResult lstat(const std::string& path, FileInfo& info) override;
  SysResult access(const std::string& path, int mode) override;
  SysResult unlink(const std::string& path) override;
  SysResult rename(const std::string& from, const std::string& to) override;
  SysResult renameExclusive(const std::string& from, const std::string& to) override;
  SysResult link(const std::string& from, const std::string& to) override;
  SysResult listDirectory(const std::string& path, const EntryNames& each) override;
  SysResult changeDirectory(const std::string& path) override;
  bool isTerminal(int fd) override;
  bool inForeground(int fd) override;
  SysResult getTerminalMode(int fd, termios& mode) override;
  SysResult setTerminalMode(int fd, const termios& mode) override;
  SysResult terminalSize(int fd, TerminalSize& size) override;
  SysResult readWithTimeout(int fd, void* buffer, std::size_t count, int timeoutMilliseconds) override;
  SysResult discardInput(int fd) override;
  SysResult openTerminalForReading(int fd) override;
  bool isReadable(int fd) override;
  std::vector<std::string> environment() override;
  SysResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<int>& passed) override;
  SysResult runRelayedProgram(const std::string& program, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment, const std::vector<int>& passed,
                              const ProgramOutput& output) override;

 private:
  struct OneFault {
    int error;
    int skip;
  };

  // Records the call; gives the injected errno, or 0.
  int enter(std::string name, std::string subject);

  std::map<std::string, OneFault> faults_;
  std::vector<Write> writes_;
  long long space_ = -1;  // unlimited
};

}  // namespace nightjob::testing
