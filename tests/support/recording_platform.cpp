#include "recording_platform.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace nightjob::testing {

RecordingPlatform::RecordingPlatform() : real_(posixPlatform()) {}

void RecordingPlatform::failCall(const std::string& call, int error, int skip) { faults_[call] = {error, skip}; }

int RecordingPlatform::enter(const std::string& call) {
  calls_.push_back(call);
  auto fault = faults_.find(call);
  if (fault == faults_.end()) return 0;
  if (fault->second.skip-- > 0) return 0;
  int error = fault->second.error;
  faults_.erase(fault);
  return error;
}

std::vector<RecordingPlatform::Write> RecordingPlatform::fileWrites() const {
  std::vector<Write> files;
  std::copy_if(writes_.begin(), writes_.end(), std::back_inserter(files),
               [](const Write& w) { return w.fd != STDOUT_FILENO && w.fd != STDERR_FILENO; });
  return files;
}

std::string RecordingPlatform::standardOutput() const {
  std::string bytes;
  for (const Write& w : writes_)
    if (w.fd == STDOUT_FILENO) bytes += w.bytes;
  return bytes;
}

#define FAULT(call)                                 \
  if (int error = enter(call); error != 0) return { \
      -1, error                                     \
    }

SysResult RecordingPlatform::open(const std::string& path, int flags, unsigned mode) {
  FAULT("open");
  return real_.open(path, flags, mode);
}
SysResult RecordingPlatform::close(int fd) {
  FAULT("close");
  return real_.close(fd);
}
SysResult RecordingPlatform::read(int fd, void* buffer, std::size_t count) {
  FAULT("read");
  return real_.read(fd, buffer, count);
}
SysResult RecordingPlatform::write(int fd, const void* buffer, std::size_t count) {
  FAULT("write");
  const char* bytes = static_cast<const char*>(buffer);
  if (fd == STDOUT_FILENO || fd == STDERR_FILENO) {
    writes_.push_back({fd, std::string(bytes, count)});
    return {static_cast<long>(count), 0};
  }
  if (space_ >= 0) {
    if (space_ == 0) return {-1, ENOSPC};
    count = static_cast<std::size_t>(std::min<long long>(space_, static_cast<long long>(count)));
  }
  SysResult result = real_.write(fd, buffer, count);
  if (!result.failed()) {
    writes_.push_back({fd, std::string(bytes, static_cast<std::size_t>(result.value))});
    if (space_ >= 0) space_ -= result.value;
  }
  return result;
}
SysResult RecordingPlatform::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  FAULT("pread");
  return real_.pread(fd, buffer, count, offset);
}
SysResult RecordingPlatform::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  FAULT("pwrite");
  return real_.pwrite(fd, buffer, count, offset);
}
SysResult RecordingPlatform::fsync(int fd) {
  FAULT("fsync");
  return real_.fsync(fd);
}
SysResult RecordingPlatform::fstat(int fd, FileInfo& info) {
  FAULT("fstat");
  return real_.fstat(fd, info);
}
SysResult RecordingPlatform::fchmod(int fd, unsigned mode) {
  FAULT("fchmod");
  return real_.fchmod(fd, mode);
}
SysResult RecordingPlatform::fchown(int fd, uid_t owner, gid_t group) {
  FAULT("fchown");
  return real_.fchown(fd, owner, group);
}
SysResult RecordingPlatform::lstat(const std::string& path, FileInfo& info) {
  FAULT("lstat");
  return real_.lstat(path, info);
}
SysResult RecordingPlatform::unlink(const std::string& path) {
  FAULT("unlink");
  return real_.unlink(path);
}
SysResult RecordingPlatform::rename(const std::string& from, const std::string& to) {
  FAULT("rename");
  return real_.rename(from, to);
}
SysResult RecordingPlatform::renameNoReplace(const std::string& from, const std::string& to) {
  FAULT("renameNoReplace");
  return real_.renameNoReplace(from, to);
}
SysResult RecordingPlatform::listDirectory(const std::string& path, const EntryNames& each) {
  FAULT("listDirectory");
  return real_.listDirectory(path, each);
}
unsigned RecordingPlatform::umask() { return real_.umask(); }
LocalTime RecordingPlatform::localTime() { return real_.localTime(); }
void RecordingPlatform::sleepMilliseconds(int) { calls_.push_back("sleep"); }
bool RecordingPlatform::isTerminal(int) { return terminal; }
bool RecordingPlatform::inForeground(int) { return terminal; }
SysResult RecordingPlatform::getTerminalMode(int, termios& mode) {
  FAULT("getTerminalMode");
  mode = termios{};
  return {0, 0};
}
SysResult RecordingPlatform::setTerminalMode(int, const termios&) {
  FAULT("setTerminalMode");
  return {0, 0};
}
SysResult RecordingPlatform::terminalSize(int, TerminalSize& reported) {
  FAULT("terminalSize");
  reported = size;
  return {0, 0};
}
SysResult RecordingPlatform::readWithTimeout(int, void*, std::size_t, int) {
  FAULT("readWithTimeout");
  return {0, 0};  // no terminal answers
}
SysResult RecordingPlatform::discardInput(int) {
  FAULT("discardInput");
  return {0, 0};
}
std::vector<std::string> RecordingPlatform::environment() { return {"LANG=C.UTF-8"}; }
SysResult RecordingPlatform::runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  FAULT("runProgram");
  return real_.runProgram(program, arguments);
}
void RecordingPlatform::onTerminatingSignal(void (*)(int)) {}
void RecordingPlatform::dieBySignal(int) { std::abort(); }

#undef FAULT

}  // namespace nightjob::testing
