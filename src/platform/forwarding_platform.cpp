/*
 * Hands each call to the one platform it wraps and returns that platform's answer unchanged,
 * errors included. It exists to be derived from: a subclass such as DryRunPlatform overrides the
 * calls it wants to treat differently, and the rest go straight through. The methods here call the
 * target and never one another, so overriding one does not alter the behaviour of the others.
 */
#include "platform/forwarding_platform.h"

#include <cstdlib>

namespace nightjob {

SysResult ForwardingPlatform::open(const std::string& path, int flags, unsigned mode) {
  return target_.open(path, flags, mode);
}
// Descriptor numbers are not translated: the number the target's open gave is the number to close.
SysResult ForwardingPlatform::close(int fd) { return target_.close(fd); }
SysResult ForwardingPlatform::read(int fd, void* buffer, std::size_t count) { return target_.read(fd, buffer, count); }
SysResult ForwardingPlatform::write(int fd, const void* buffer, std::size_t count) {
  return target_.write(fd, buffer, count);
}
// Overriding read does not cover this call, nor the other way round; a subclass that keeps its own
// file contents has to override both, and write and pwrite likewise.
SysResult ForwardingPlatform::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  return target_.pread(fd, buffer, count, offset);
}
SysResult ForwardingPlatform::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  return target_.pwrite(fd, buffer, count, offset);
}
SysResult ForwardingPlatform::fsync(int fd) { return target_.fsync(fd); }
SysResult ForwardingPlatform::fdatasync(int fd) { return target_.fdatasync(fd); }
SysResult ForwardingPlatform::fstat(int fd, FileInfo& info) { return target_.fstat(fd, info); }
SysResult ForwardingPlatform::fchmod(int fd, unsigned mode) { return target_.fchmod(fd, mode); }
SysResult ForwardingPlatform::fchown(int fd, uid_t owner, gid_t group) { return target_.fchown(fd, owner, group); }
SysResult ForwardingPlatform::lstat(const std::string& path, FileInfo& info) { return target_.lstat(path, info); }
SysResult ForwardingPlatform::access(const std::string& path, int mode) { return target_.access(path, mode); }
SysResult ForwardingPlatform::unlink(const std::string& path) { return target_.unlink(path); }
SysResult ForwardingPlatform::rename(const std::string& from, const std::string& to) {
  return target_.rename(from, to);
}
// Handed on as one call. A lookup followed by a plain rename would leave a moment in which another
// process could create `to`.
SysResult ForwardingPlatform::renameExclusive(const std::string& from, const std::string& to) {
  return target_.renameExclusive(from, to);
}
SysResult ForwardingPlatform::link(const std::string& from, const std::string& to) { return target_.link(from, to); }
// The callback goes to the target as it is. A subclass can pass a wrapping one instead to drop or
// count names, as DryRunPlatform does.
SysResult ForwardingPlatform::listDirectory(const std::string& path, const EntryNames& each) {
  return target_.listDirectory(path, each);
}
unsigned ForwardingPlatform::umask() { return target_.umask(); }
SysResult ForwardingPlatform::openClosedStandardStreams() { return target_.openClosedStandardStreams(); }
// Not overridden by DryRunPlatform, so a lock is really taken during a dry run.
SysResult ForwardingPlatform::flock(int fd, int operation) { return target_.flock(fd, operation); }
// DryRunPlatform does not override this either, and its overlay keeps relative paths as written.
// The directory therefore has to be settled before files are changed through it.
SysResult ForwardingPlatform::changeDirectory(const std::string& path) { return target_.changeDirectory(path); }
// DryRunPlatform keeps no note of a descriptor opened this way: reads through it go to the target,
// and its fchmod and fchown answer EBADF.
SysResult ForwardingPlatform::openAt(int directory, const std::string& name, int flags) {
  return target_.openAt(directory, name, flags);
}
SysResult ForwardingPlatform::lstatAt(int directory, const std::string& name, FileInfo& info) {
  return target_.lstatAt(directory, name, info);
}
SysResult ForwardingPlatform::readLinkAt(int directory, const std::string& name, std::string& target) {
  return target_.readLinkAt(directory, name, target);
}
SysResult ForwardingPlatform::changeDirectoryTo(int fd) { return target_.changeDirectoryTo(fd); }
SysResult ForwardingPlatform::currentDirectory(std::string& path) { return target_.currentDirectory(path); }
SysResult ForwardingPlatform::onFuseFileSystem(int fd) { return target_.onFuseFileSystem(fd); }
SysResult ForwardingPlatform::readMountTable(std::string& table) { return target_.readMountTable(table); }

SysResult ForwardingPlatform::localTime(LocalTime& now) { return target_.localTime(now); }
timespec ForwardingPlatform::fileSystemClock() { return target_.fileSystemClock(); }
void ForwardingPlatform::sleepMilliseconds(int milliseconds) { target_.sleepMilliseconds(milliseconds); }

// For an overlay descriptor of DryRunPlatform, the calls on terminals below see the /dev/null that
// holds its number, not the file it stands for.
bool ForwardingPlatform::isTerminal(int fd) { return target_.isTerminal(fd); }
bool ForwardingPlatform::inForeground(int fd) { return target_.inForeground(fd); }
SysResult ForwardingPlatform::getTerminalMode(int fd, termios& mode) { return target_.getTerminalMode(fd, mode); }
SysResult ForwardingPlatform::setTerminalMode(int fd, const termios& mode) { return target_.setTerminalMode(fd, mode); }
SysResult ForwardingPlatform::terminalSize(int fd, TerminalSize& size) { return target_.terminalSize(fd, size); }
SysResult ForwardingPlatform::readWithTimeout(int fd, void* buffer, std::size_t count, int timeoutMilliseconds) {
  return target_.readWithTimeout(fd, buffer, count, timeoutMilliseconds);
}
SysResult ForwardingPlatform::discardInput(int fd) { return target_.discardInput(fd); }
SysResult ForwardingPlatform::openTerminalForReading(int fd) { return target_.openTerminalForReading(fd); }
bool ForwardingPlatform::isReadable(int fd) { return target_.isReadable(fd); }

uid_t ForwardingPlatform::effectiveUser() { return target_.effectiveUser(); }
SysResult ForwardingPlatform::findAccount(uid_t user, Account& account) { return target_.findAccount(user, account); }
// Takes effect for real in a dry run too, so the permission checks DryRunPlatform makes afterwards
// are answered with the new user's rights.
SysResult ForwardingPlatform::setIdentity(const std::vector<gid_t>& groups, gid_t group, uid_t user) {
  return target_.setIdentity(groups, group, user);
}
std::vector<std::string> ForwardingPlatform::environment() { return target_.environment(); }
SysResult ForwardingPlatform::runProgram(const std::string& program, const std::vector<std::string>& arguments,
                                         const std::vector<int>& passed) {
  return target_.runProgram(program, arguments, passed);
}
// Goes to the target's own relayed call and not through runProgram, so a subclass that must not
// start programs has to override both.
SysResult ForwardingPlatform::runRelayedProgram(const std::string& program, const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& environment,
                                                const std::vector<int>& passed, const ProgramOutput& output) {
  return target_.runRelayedProgram(program, arguments, environment, passed, output);
}
// A bare function pointer carries no object with it, so the handler can reach program state only
// through globals or statics.
void ForwardingPlatform::onTerminatingSignal(void (*handler)(int signal)) { target_.onTerminatingSignal(handler); }
void ForwardingPlatform::dieBySignal(int signal) {
  // Should the target's call return after all, the abort below still keeps control from going back
  // to the caller.
  target_.dieBySignal(signal);
  std::abort();  // not reached: the compiler cannot see that a virtual call never returns
}

}  // namespace nightjob
