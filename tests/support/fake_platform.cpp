#include "fake_platform.h"

#include <cstdlib>

namespace nightjob::testing {
namespace {

Platform& real() { return posixPlatform(); }

}  // namespace

LocalTime FakePlatform::localTime() {
  ++clockReadings_;
  return now_;
}

// The fake clock stands still, so waiting for it takes no time.
void FakePlatform::sleepMilliseconds(int) {}

SysResult FakePlatform::open(const std::string& path, int flags, unsigned mode) {
  return real().open(path, flags, mode);
}
SysResult FakePlatform::close(int fd) { return real().close(fd); }
SysResult FakePlatform::read(int fd, void* buffer, std::size_t count) { return real().read(fd, buffer, count); }
SysResult FakePlatform::write(int fd, const void* buffer, std::size_t count) { return real().write(fd, buffer, count); }
SysResult FakePlatform::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  return real().pread(fd, buffer, count, offset);
}
SysResult FakePlatform::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  return real().pwrite(fd, buffer, count, offset);
}
SysResult FakePlatform::fsync(int fd) { return real().fsync(fd); }
SysResult FakePlatform::fstat(int fd, FileInfo& info) { return real().fstat(fd, info); }
SysResult FakePlatform::fchmod(int fd, unsigned mode) { return real().fchmod(fd, mode); }
SysResult FakePlatform::fchown(int fd, uid_t owner, gid_t group) { return real().fchown(fd, owner, group); }
SysResult FakePlatform::lstat(const std::string& path, FileInfo& info) { return real().lstat(path, info); }
SysResult FakePlatform::unlink(const std::string& path) { return real().unlink(path); }
SysResult FakePlatform::rename(const std::string& from, const std::string& to) { return real().rename(from, to); }
SysResult FakePlatform::renameNoReplace(const std::string& from, const std::string& to) {
  return real().renameNoReplace(from, to);
}
SysResult FakePlatform::listDirectory(const std::string& path, const EntryNames& each) {
  return real().listDirectory(path, each);
}
unsigned FakePlatform::umask() { return real().umask(); }

bool FakePlatform::isTerminal(int fd) { return real().isTerminal(fd); }
bool FakePlatform::inForeground(int fd) { return real().inForeground(fd); }
SysResult FakePlatform::getTerminalMode(int fd, termios& mode) { return real().getTerminalMode(fd, mode); }
SysResult FakePlatform::setTerminalMode(int fd, const termios& mode) { return real().setTerminalMode(fd, mode); }
SysResult FakePlatform::terminalSize(int fd, TerminalSize& size) { return real().terminalSize(fd, size); }
SysResult FakePlatform::readWithTimeout(int fd, void* buffer, std::size_t count, int timeoutMilliseconds) {
  return real().readWithTimeout(fd, buffer, count, timeoutMilliseconds);
}
SysResult FakePlatform::discardInput(int fd) { return real().discardInput(fd); }

std::vector<std::string> FakePlatform::environment() { return real().environment(); }
SysResult FakePlatform::runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return real().runProgram(program, arguments);
}
void FakePlatform::onTerminatingSignal(void (*handler)(int signal)) { real().onTerminatingSignal(handler); }
void FakePlatform::dieBySignal(int signal) {
  real().dieBySignal(signal);
  std::abort();  // the compiler cannot see that a virtual call never returns
}

}  // namespace nightjob::testing
