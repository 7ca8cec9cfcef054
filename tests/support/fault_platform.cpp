#include "fault_platform.h"

#include <algorithm>

namespace nightjob::testing {
namespace {

SysResult failedWith(int error) { return SysResult{-1, error}; }

}  // namespace

int FaultPlatform::count(std::string_view name) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.name == name; }));
}

int FaultPlatform::enter(std::string name, std::string subject) {
  calls.push_back(Call{std::move(name), std::move(subject)});
  return fault ? fault(calls.back()) : 0;
}

SysResult FaultPlatform::open(const std::string& path, int flags, unsigned mode) {
  if (int error = enter("open", path)) return failedWith(error);
  return FakePlatform::open(path, flags, mode);
}

SysResult FaultPlatform::close(int fd) {
  if (int error = enter("close", std::to_string(fd))) {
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
  return FakePlatform::write(fd, buffer, count);
}

SysResult FaultPlatform::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  if (int error = enter("pread", std::to_string(fd))) return failedWith(error);
  return FakePlatform::pread(fd, buffer, count, offset);
}

SysResult FaultPlatform::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  if (int error = enter("pwrite", std::to_string(fd))) return failedWith(error);
  return FakePlatform::pwrite(fd, buffer, pwriteLimit ? std::min(count, *pwriteLimit) : count, offset);
}

SysResult FaultPlatform::fsync(int fd) {
  if (int error = enter("fsync", std::to_string(fd))) return failedWith(error);
  return FakePlatform::fsync(fd);
}

SysResult FaultPlatform::fstat(int fd, FileInfo& info) {
  if (int error = enter("fstat", std::to_string(fd))) return failedWith(error);
  return FakePlatform::fstat(fd, info);
}

SysResult FaultPlatform::fchmod(int fd, unsigned mode) {
  if (int error = enter("fchmod", std::to_string(fd))) return failedWith(error);
  return FakePlatform::fchmod(fd, mode);
}

SysResult FaultPlatform::lstat(const std::string& path, FileInfo& info) {
  if (int error = enter("lstat", path)) return failedWith(error);
  return FakePlatform::lstat(path, info);
}

SysResult FaultPlatform::unlink(const std::string& path) {
  if (int error = enter("unlink", path)) return failedWith(error);
  return FakePlatform::unlink(path);
}

SysResult FaultPlatform::rename(const std::string& from, const std::string& to) {
  if (int error = enter("rename", from)) return failedWith(error);
  return FakePlatform::rename(from, to);
}

SysResult FaultPlatform::renameNoReplace(const std::string& from, const std::string& to) {
  if (int error = enter("renameNoReplace", from)) return failedWith(error);
  return FakePlatform::renameNoReplace(from, to);
}

SysResult FaultPlatform::listDirectory(const std::string& path, const EntryNames& each) {
  if (int error = enter("listDirectory", path)) return failedWith(error);
  return FakePlatform::listDirectory(path, each);
}

SysResult FaultPlatform::getTerminalMode(int fd, termios& mode) {
  if (int error = enter("getTerminalMode", std::to_string(fd))) return failedWith(error);
  return FakePlatform::getTerminalMode(fd, mode);
}

SysResult FaultPlatform::setTerminalMode(int fd, const termios& mode) {
  if (int error = enter("setTerminalMode", std::to_string(fd))) return failedWith(error);
  return FakePlatform::setTerminalMode(fd, mode);
}

SysResult FaultPlatform::terminalSize(int fd, TerminalSize& size) {
  if (int error = enter("terminalSize", std::to_string(fd))) return failedWith(error);
  return FakePlatform::terminalSize(fd, size);
}

SysResult FaultPlatform::readWithTimeout(int fd, void* buffer, std::size_t count, int timeoutMilliseconds) {
  if (int error = enter("readWithTimeout", std::to_string(fd))) return failedWith(error);
  return FakePlatform::readWithTimeout(fd, buffer, count, timeoutMilliseconds);
}

SysResult FaultPlatform::discardInput(int fd) {
  if (int error = enter("discardInput", std::to_string(fd))) return failedWith(error);
  return FakePlatform::discardInput(fd);
}

std::vector<std::string> FaultPlatform::environment() {
  return environmentStrings ? *environmentStrings : FakePlatform::environment();
}

SysResult FaultPlatform::runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  if (int error = enter("runProgram", program)) return failedWith(error);
  return FakePlatform::runProgram(program, arguments);
}

}  // namespace nightjob::testing
