/*
 * Stands between the code under test and the real system calls, logging calls by name and failing
 * chosen ones on request. File operations go on to the POSIX platform behind it, while terminal
 * calls and sleeping are answered here without touching a terminal or waiting. Writes are also
 * kept with their descriptors, so a test can look at output and file data separately, and a limit
 * on space can imitate a full disk.
 */
#include "recording_platform.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace nightjob::testing {

RecordingPlatform::RecordingPlatform() : ForwardingPlatform(posixPlatform()) {}

// Keeps one fault per call name, so a second request for the same name replaces the first.
void RecordingPlatform::failCall(const std::string& call, int error, int skip) { faults_[call] = {error, skip}; }

// The call is logged before the fault is looked up, so failed calls appear in the log too. With
// skip 2, the first two calls pass and the third gets the error. The fault is then erased, and
// later calls succeed again.
int RecordingPlatform::enter(const std::string& call) {
  calls_.push_back(call);
  auto fault = faults_.find(call);
  if (fault == faults_.end()) return 0;
  if (fault->second.skip-- > 0) return 0;
  int error = fault->second.error;
  faults_.erase(fault);
  return error;
}

// Tells files from output by descriptor number alone.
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

// Returns from the enclosing method, so it has to stand before the forwarding call: a failed call
// then leaves the real system untouched.
#define FAULT(call)                                 \
  if (int error = enter(call); error != 0) return { \
      -1, error                                     \
    }

SysResult RecordingPlatform::open(const std::string& path, int flags, unsigned mode) {
  FAULT("open");
  return target().open(path, flags, mode);
}
SysResult RecordingPlatform::close(int fd) {
  FAULT("close");
  return target().close(fd);
}
SysResult RecordingPlatform::read(int fd, void* buffer, std::size_t count) {
  FAULT("read");
  return target().read(fd, buffer, count);
}
SysResult RecordingPlatform::write(int fd, const void* buffer, std::size_t count) {
  FAULT("write");
  const char* bytes = static_cast<const char*>(buffer);
  // Output is kept in memory and reported as fully written, without reaching the real streams or
  // using up space_.
  if (fd == STDOUT_FILENO || fd == STDERR_FILENO) {
    writes_.push_back({fd, std::string(bytes, count)});
    return {static_cast<long>(count), 0};
  }
  // A negative space_ means no limit. With 10 bytes left, a write of 30 is cut to 10, and once
  // those are written the next one fails with ENOSPC, as on a disk that fills up.
  if (space_ >= 0) {
    if (space_ == 0) return {-1, ENOSPC};
    count = static_cast<std::size_t>(std::min<long long>(space_, static_cast<long long>(count)));
  }
  SysResult result = target().write(fd, buffer, count);
  if (!result.failed()) {
    // Stores what the target accepted, not what was asked for, so short writes are recorded at
    // their true length.
    writes_.push_back({fd, std::string(bytes, static_cast<std::size_t>(result.value))});
    if (space_ >= 0) space_ -= result.value;
  }
  return result;
}
SysResult RecordingPlatform::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  FAULT("pread");
  return target().pread(fd, buffer, count, offset);
}
// Goes straight to the target: these bytes are not added to writes_ or taken from space_.
SysResult RecordingPlatform::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  FAULT("pwrite");
  return target().pwrite(fd, buffer, count, offset);
}
SysResult RecordingPlatform::fsync(int fd) {
  FAULT("fsync");
  return target().fsync(fd);
}
SysResult RecordingPlatform::fstat(int fd, FileInfo& info) {
  FAULT("fstat");
  return target().fstat(fd, info);
}
SysResult RecordingPlatform::fchmod(int fd, unsigned mode) {
  FAULT("fchmod");
  return target().fchmod(fd, mode);
}
SysResult RecordingPlatform::fchown(int fd, uid_t owner, gid_t group) {
  FAULT("fchown");
  return target().fchown(fd, owner, group);
}
SysResult RecordingPlatform::lstat(const std::string& path, FileInfo& info) {
  FAULT("lstat");
  return target().lstat(path, info);
}
SysResult RecordingPlatform::unlink(const std::string& path) {
  FAULT("unlink");
  return target().unlink(path);
}
SysResult RecordingPlatform::rename(const std::string& from, const std::string& to) {
  FAULT("rename");
  return target().rename(from, to);
}
SysResult RecordingPlatform::renameNoReplace(const std::string& from, const std::string& to) {
  FAULT("renameNoReplace");
  return target().renameNoReplace(from, to);
}
SysResult RecordingPlatform::listDirectory(const std::string& path, const EntryNames& each) {
  FAULT("listDirectory");
  return target().listDirectory(path, each);
}
// Returns at once, so waits in the tested code cost no time but still show in the call log.
void RecordingPlatform::sleepMilliseconds(int) { calls_.push_back("sleep"); }
bool RecordingPlatform::isTerminal(int) { return terminal; }
bool RecordingPlatform::inForeground(int) { return terminal; }
// Hands back a zeroed mode rather than that of a real terminal; setTerminalMode likewise accepts a
// mode without storing it.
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
// A fixed list, so results do not depend on the environment the tests are started from.
std::vector<std::string> RecordingPlatform::environment() { return {"LANG=C.UTF-8"}; }
SysResult RecordingPlatform::runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  FAULT("runProgram");
  return target().runProgram(program, arguments);
}
void RecordingPlatform::onTerminatingSignal(void (*)(int)) {}
// Ends the process with abort whatever signal is passed, since the caller does not expect to get
// control back.
void RecordingPlatform::dieBySignal(int) { std::abort(); }

#undef FAULT

}  // namespace nightjob::testing
