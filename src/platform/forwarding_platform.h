#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace nightjob {

// A platform that forwards every call to `target`; a subclass overrides only
// the calls it changes.
class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& target) : target_(target) {}

  // With copying allowed, building a wrapper from another ForwardingPlatform would pick the copy
  // constructor and share its target, skipping the inner layer's overrides. Deleted, it fails to
  // compile; to stack layers, pass the inner one as a Platform&.
  ForwardingPlatform(const ForwardingPlatform&) = delete;
  ForwardingPlatform& operator=(const ForwardingPlatform&) = delete;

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
  unsigned umask() override;
  SysResult openClosedStandardStreams() override;
  SysResult flock(int fd, int operation) override;
  SysResult changeDirectory(const std::string& path) override;
  SysResult openAt(int directory, const std::string& name, int flags) override;
  SysResult lstatAt(int directory, const std::string& name, FileInfo& info) override;
  SysResult readLinkAt(int directory, const std::string& name, std::string& target) override;
  SysResult changeDirectoryTo(int fd) override;
  SysResult currentDirectory(std::string& path) override;
  SysResult onFuseFileSystem(int fd) override;
  SysResult readMountTable(std::string& table) override;

  SysResult localTime(LocalTime& now) override;
  timespec fileSystemClock() override;
  void sleepMilliseconds(int milliseconds) override;

  bool isTerminal(int fd) override;
  bool inForeground(int fd) override;
  SysResult getTerminalMode(int fd, termios& mode) override;
  SysResult setTerminalMode(int fd, const termios& mode) override;
  SysResult terminalSize(int fd, TerminalSize& size) override;
  SysResult readWithTimeout(int fd, void* buffer, std::size_t count, int timeoutMilliseconds) override;
  SysResult discardInput(int fd) override;
  SysResult openTerminalForReading(int fd) override;
  bool isReadable(int fd) override;

  uid_t effectiveUser() override;
  SysResult findAccount(uid_t user, Account& account) override;
  SysResult setIdentity(const std::vector<gid_t>& groups, gid_t group, uid_t user) override;
  std::vector<std::string> environment() override;
  SysResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<int>& passed) override;
  SysResult runRelayedProgram(const std::string& program, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment, const std::vector<int>& passed,
                              const ProgramOutput& output) override;
  void onTerminatingSignal(void (*handler)(int signal)) override;
  [[noreturn]] void dieBySignal(int signal) override;

 protected:
  // The platform every call not overridden goes to.
  Platform& target() const { return target_; }

 private:
  Platform& target_;
};

}  // namespace nightjob
