/*
 * Records the platform calls a test run makes and makes chosen ones fail, passing the rest on to
 * the fake platform underneath. An override that can fail first goes through `enter`, which logs
 * the call and gives 0 to go on or an error number to return in place of the real call. Terminal
 * calls are answered from the test's own settings, and output to the standard streams is kept in
 * memory. Faults have to be set before the call they are meant for, and the log and the kept
 * writes are read afterwards.
 */
#include "fault_platform.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <utility>

namespace nightjob::testing {
namespace {

SysResult failedWith(int error) { return SysResult{-1, error}; }

}  // namespace

// Counts failed calls too, since `enter` logs a call before it decides whether the call fails.
int FaultPlatform::count(std::string_view name) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.name == name; }));
}

// Holds one pending fault for each call name, so a second request for the same name replaces the
// first. The name has to match the string the override hands to `enter`, which for
// `changeDirectory` is "chdir".
void FaultPlatform::failCall(const std::string& name, int error, int skip) { faults_[name] = {error, skip}; }

// Gives successful `write` calls in call order, without the standard streams. Bytes sent through
// `pwrite` are not among them, because that override keeps no copy.
std::vector<FaultPlatform::Write> FaultPlatform::fileWrites() const {
  std::vector<Write> files;
  std::copy_if(writes_.begin(), writes_.end(), std::back_inserter(files),
               [](const Write& w) { return w.fd != STDOUT_FILENO && w.fd != STDERR_FILENO; });
  return files;
}

std::string FaultPlatform::standardStream(int fd) const {
  std::string bytes;
  for (const Write& w : writes_)
    if (w.fd == fd) bytes += w.bytes;
  return bytes;
}

// A fault set by name comes before the `fault` hook, and the hook is not asked about a call that
// such a fault has failed.
int FaultPlatform::enter(std::string name, std::string subject) {
  calls.push_back(Call{std::move(name), std::move(subject)});
  // `name` has been moved from by now, so the lookup reads the logged copy.
  auto once = faults_.find(calls.back().name);
  // Each call of this name uses up one skip. With a skip of 2, the tests see 2, 1 and 0, so two
  // calls pass and the third fails.
  if (once != faults_.end() && once->second.skip-- <= 0) {
    // Copied out first, because erasing the entry ends the life of what `once` points to. Once
    // erased, the fault cannot strike a second time.
    int error = once->second.error;
    faults_.erase(once);
    return error;
  }
  return fault ? fault(calls.back()) : 0;
}

SysResult FaultPlatform::open(const std::string& path, int flags, unsigned mode) {
  if (int error = enter("open", path)) return failedWith(error);
  return FakePlatform::open(path, flags, mode);
}

SysResult FaultPlatform::close(int fd) {
  if (int error = enter("close", std::to_string(fd))) {
    // The qualified call goes straight to the base class, so this close is not logged again, and
    // its own result gives way to the injected error.
    FakePlatform::close(fd);  // released all the same, as Linux does
    return failedWith(error);
  }
  return FakePlatform::close(fd);
}

SysResult FaultPlatform::read(int fd, void* buffer, std::size_t count) {
  if (int error = enter("read", std::to_string(fd))) return failedWith(error);
  return FakePlatform::read(fd, buffer, count);
}

SysResult FaultPlatform::write(int fd, const void* buffer, std::size_t count) {
  if (int error = enter("write", std::to_string(fd))) return failedWith(error);
  const char* bytes = static_cast<const char*>(buffer);
  // Standard output and error never reach the real descriptors. They count as written in full and
  // use up none of the simulated disk space.
  if (fd == STDOUT_FILENO || fd == STDERR_FILENO) {
    writes_.push_back({fd, std::string(bytes, count)});
    return {static_cast<long>(count), 0};
  }
  // A negative `space_` means no limit. With 10 bytes left, a write of 16 is cut to 10 and
  // succeeds short, and the next one fails with ENOSPC, as on a disk that fills up.
  if (space_ >= 0) {
    if (space_ == 0) return failedWith(ENOSPC);
    count = static_cast<std::size_t>(std::min<long long>(space_, static_cast<long long>(count)));
  }
  SysResult result = FakePlatform::write(fd, buffer, count);
  if (!result.failed()) {
    // Keeps and charges what the call reports as written, which may be less than was asked for.
    writes_.push_back({fd, std::string(bytes, static_cast<std::size_t>(result.value))});
    if (space_ >= 0) space_ -= result.value;
  }
  return result;
}

SysResult FaultPlatform::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  if (int error = enter("pread", std::to_string(fd))) return failedWith(error);
  return FakePlatform::pread(fd, buffer, count, offset);
}

SysResult FaultPlatform::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  if (int error = enter("pwrite", std::to_string(fd))) return failedWith(error);
  // The limit caps each call and is not used up. With a limit of 4, a caller with 10 bytes to
  // write needs at least three calls, of 4, 4 and 2.
  return FakePlatform::pwrite(fd, buffer, pwriteLimit ? std::min(count, *pwriteLimit) : count, offset);
}

SysResult FaultPlatform::fsync(int fd) {
  if (int error = enter("fsync", std::to_string(fd))) return failedWith(error);
  return FakePlatform::fsync(fd);
}

SysResult FaultPlatform::fdatasync(int fd) {
  if (int error = enter("fdatasync", std::to_string(fd))) return failedWith(error);
  return FakePlatform::fdatasync(fd);
}

SysResult FaultPlatform::fstat(int fd, FileInfo& info) {
  if (int error = enter("fstat", std::to_string(fd))) return failedWith(error);
  return FakePlatform::fstat(fd, info);
}

SysResult FaultPlatform::fchmod(int fd, unsigned mode) {
  if (int error = enter("fchmod", std::to_string(fd))) return failedWith(error);
  return FakePlatform::fchmod(fd, mode);
}

SysResult FaultPlatform::fchown(int fd, uid_t owner, gid_t group) {
  if (int error = enter("fchown", std::to_string(fd))) return failedWith(error);
  return FakePlatform::fchown(fd, owner, group);
}

SysResult FaultPlatform::lstat(const std::string& path, FileInfo& info) {
  if (int error = enter("lstat", path)) return failedWith(error);
  return FakePlatform::lstat(path, info);
}

SysResult FaultPlatform::changeDirectory(const std::string& path) {
  if (int error = enter("chdir", path)) return failedWith(error);
  return FakePlatform::changeDirectory(path);
}

SysResult FaultPlatform::access(const std::string& path, int mode) {
  if (int error = enter("access", path)) return failedWith(error);
  return FakePlatform::access(path, mode);
}

SysResult FaultPlatform::unlink(const std::string& path) {
  if (int error = enter("unlink", path)) return failedWith(error);
  return FakePlatform::unlink(path);
}

SysResult FaultPlatform::rename(const std::string& from, const std::string& to) {
  if (int error = enter("rename", from)) return failedWith(error);
  return FakePlatform::rename(from, to);
}

// Has a call name of its own, so a fault set for "rename" leaves it alone. As with `rename` and
// `link`, only the old path is logged.
SysResult FaultPlatform::renameExclusive(const std::string& from, const std::string& to) {
  if (int error = enter("renameExclusive", from)) return failedWith(error);
  return FakePlatform::renameExclusive(from, to);
}

SysResult FaultPlatform::link(const std::string& from, const std::string& to) {
  if (int error = enter("link", from)) return failedWith(error);
  return FakePlatform::link(from, to);
}

SysResult FaultPlatform::listDirectory(const std::string& path, const EntryNames& each) {
  // An injected failure comes before any entry has been handed to `each`.
  if (int error = enter("listDirectory", path)) return failedWith(error);
  return FakePlatform::listDirectory(path, each);
}

// This answer, like those of `inForeground` and `isReadable`, is the same for every descriptor, is
// not logged and cannot be made to fail by name.
bool FaultPlatform::isTerminal(int) { return terminal; }

bool FaultPlatform::inForeground(int) { return terminal; }

SysResult FaultPlatform::getTerminalMode(int fd, termios& mode) {
  if (int error = enter("getTerminalMode", std::to_string(fd))) return failedWith(error);
  // Hands back a zeroed mode, and `setTerminalMode` drops what it is given, so a mode that was set
  // cannot be read back here.
  mode = termios{};
  return {0, 0};
}

SysResult FaultPlatform::setTerminalMode(int fd, const termios&) {
  if (int error = enter("setTerminalMode", std::to_string(fd))) return failedWith(error);
  return {0, 0};
}

SysResult FaultPlatform::terminalSize(int fd, TerminalSize& reported) {
  if (int error = enter("terminalSize", std::to_string(fd))) return failedWith(error);
  reported = size;
  return {0, 0};
}

SysResult FaultPlatform::readWithTimeout(int fd, void*, std::size_t, int) {
  if (int error = enter("readWithTimeout", std::to_string(fd))) return failedWith(error);
  return {0, 0};  // no terminal answers
}

SysResult FaultPlatform::discardInput(int fd) {
  if (int error = enter("discardInput", std::to_string(fd))) return failedWith(error);
  return {0, 0};
}

SysResult FaultPlatform::openTerminalForReading(int fd) {
  if (int error = enter("openTerminalForReading", std::to_string(fd))) return failedWith(error);
  // An injected error wins over ENOTTY, since `enter` has already been asked.
  if (!terminal) return failedWith(ENOTTY);
  return {kTerminalForReading, 0};
}

bool FaultPlatform::isReadable(int) { return terminal; }

// A list set by the test replaces the real environment entirely, even when that list is empty.
std::vector<std::string> FaultPlatform::environment() {
  return environmentStrings ? *environmentStrings : FakePlatform::environment();
}

SysResult FaultPlatform::runProgram(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::vector<int>& passed) {
  if (int error = enter("runProgram", program)) return failedWith(error);
  return FakePlatform::runProgram(program, arguments, passed);
}

SysResult FaultPlatform::runRelayedProgram(const std::string& program, const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& environment, const std::vector<int>& passed,
                                           const ProgramOutput& output) {
  // On an injected error the program is not started, so `output` receives nothing. The log holds
  // the program but not its arguments or environment.
  if (int error = enter("runRelayedProgram", program)) return failedWith(error);
  return FakePlatform::runRelayedProgram(program, arguments, environment, passed, output);
}

}  // namespace nightjob::testing
