#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nightjob {

// The outcome of one system call: `value` is what the call returned when it
// succeeded; `error` is its errno when it failed, 0 otherwise.
struct SysResult {
  long value = 0;
  int error = 0;

  bool failed() const { return error != 0; }
  // The descriptor that a successful open gave.
  int descriptor() const { return static_cast<int>(value); }
};

enum class EntryType { Regular, Directory, SymbolicLink, Fifo, Device, Socket, Other };

// What the file system says of one entry, as lstat or fstat gives it.
struct FileInfo {
  EntryType type = EntryType::Other;
  unsigned mode = 0;  // permission bits only
  uid_t owner = 0;
  gid_t group = 0;
  long long size = 0;
  dev_t device = 0;
  ino_t inode = 0;
  dev_t deviceNumber = 0;  // of a device file: the device it stands for (st_rdev)
  nlink_t links = 0;       // 0 for a directory that has been removed
  timespec modified{};     // st_mtim
  timespec changed{};      // st_ctim
};

// Receives the names of a directory's entries, one call for each.
using EntryNames = std::function<void(std::string_view name)>;

// Receives what a relayed program wrote: the stream it wrote on
// (STDOUT_FILENO or STDERR_FILENO) and the bytes, in the order they were read.
using ProgramOutput = std::function<void(int stream, std::string_view bytes)>;

// The local date and time of the system clock.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// What the account of a user id gives at login: its own group (pw_gid),
// its groups as initgroups(3) sets them, that group among them, and the
// name, home and shell of its passwd entry.
struct Account {
  gid_t group = 0;
  std::vector<gid_t> groups;
  std::string name;   // pw_name
  std::string home;   // pw_dir
  std::string shell;  // pw_shell, as stored (empty for the system's default)
};

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// The most of the mount table that is read: some thousands of mounts.
inline constexpr std::size_t kMostMountTableBytes = 4U << 20;

// The only door to the operating system: files, clock, terminal and
// processes. Every call is a thin wrapper of one POSIX call (or a small
// fixed group of them) and reports errno instead of interpreting it, so a
// test double can fail any single call and the services decide what a
// refusal means.
class Platform {
 public:
  virtual ~Platform() = default;

  // Files. Paths are handed to the system as they are; flags are O_* flags.
  virtual SysResult open(const std::string& path, int flags, unsigned mode) = 0;
  virtual SysResult close(int fd) = 0;
  virtual SysResult read(int fd, void* buffer, std::size_t count) = 0;
  virtual SysResult write(int fd, const void* buffer, std::size_t count) = 0;
  virtual SysResult pread(int fd, void* buffer, std::size_t count, off_t offset) = 0;
  virtual SysResult pwrite(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
  virtual SysResult fsync(int fd) = 0;
  // Flushes the file's data, and only what of its metadata reading it back
  // needs, to disk.
  virtual SysResult fdatasync(int fd) = 0;
  virtual SysResult fstat(int fd, FileInfo& info) = 0;
  virtual SysResult fchmod(int fd, unsigned mode) = 0;
  virtual SysResult fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual SysResult lstat(const std::string& path, FileInfo& info) = 0;
  // Whether the process, by its effective ids, may use `path` as `mode`
  // asks (R_OK, W_OK, X_OK), links followed; nothing is opened.
  virtual SysResult access(const std::string& path, int mode) = 0;
  virtual SysResult unlink(const std::string& path) = 0;
  // Renames `from` over `to`, replacing an existing `to`.
  virtual SysResult rename(const std::string& from, const std::string& to) = 0;
  // renameat2(2) with RENAME_NOREPLACE: renames `from` to `to` only while no
  // entry `to` exists (EEXIST otherwise). EINVAL where the file system has
  // no such rename, ENOSYS where the system has none.
  virtual SysResult renameExclusive(const std::string& from, const std::string& to) = 0;
  // link(2): makes `to` a second name of `from`; EEXIST when `to` exists.
  virtual SysResult link(const std::string& from, const std::string& to) = 0;
  // Reads the whole directory, handing each name to `each` in the order the
  // file system returns them; value is the number of names. A failure can
  // come after some names were handed over.
  virtual SysResult listDirectory(const std::string& path, const EntryNames& each) = 0;
  // The process's file-creation mask, without changing it.
  virtual unsigned umask() = 0;
  // Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (not
  // close-on-exec), so that no file opened later takes a standard stream's number.
  virtual SysResult openClosedStandardStreams() = 0;
  // flock(2) of the descriptor with a LOCK_* operation.
  virtual SysResult flock(int fd, int operation) = 0;
  // chdir(2): makes `path` the current directory.
  virtual SysResult changeDirectory(const std::string& path) = 0;
  // The calls relative to a directory open on `directory` (openat, fstatat
  // without following a link, readlinkat) and fchdir, by which root walks a
  // path one entry at a time. readLinkAt gives the whole text of the link.
  virtual SysResult openAt(int directory, const std::string& name, int flags) = 0;
  virtual SysResult lstatAt(int directory, const std::string& name, FileInfo& info) = 0;
  virtual SysResult readLinkAt(int directory, const std::string& name, std::string& target) = 0;
  virtual SysResult changeDirectoryTo(int fd) = 0;
  // getcwd(3): the absolute path of the current directory, into `path`.
  virtual SysResult currentDirectory(std::string& path) = 0;
  // Whether the file open on `fd` is on a FUSE file system (fstatfs(2) and
  // FUSE's magic number, both Linux's): value 1 when it is, else 0.
  virtual SysResult onFuseFileSystem(int fd) = 0;
  // The process's mount table, /proc/self/mountinfo (Linux's), into
  // `table`: EFBIG once it holds more than kMostMountTableBytes, so a table
  // of any size costs a bounded read.
  virtual SysResult readMountTable(std::string& table) = 0;

  // Clock.
  // The local date and time (clock_gettime, then localtime_r); error is the
  // errno of the call that failed, EOVERFLOW for a time the calendar's
  // fields cannot hold.
  virtual SysResult localTime(LocalTime& now) = 0;
  // The clock that local file systems stamp changes with
  // (CLOCK_REALTIME_COARSE): a change made after it is read is stamped no
  // earlier than what it gave.
  virtual timespec fileSystemClock() = 0;
  virtual void sleepMilliseconds(int milliseconds) = 0;

  // Terminal.
  virtual bool isTerminal(int fd) = 0;
  // True when the process is in the foreground process group of the terminal on fd.
  virtual bool inForeground(int fd) = 0;
  virtual SysResult getTerminalMode(int fd, termios& mode) = 0;
  virtual SysResult setTerminalMode(int fd, const termios& mode) = 0;
  virtual SysResult terminalSize(int fd, TerminalSize& size) = 0;
  // Reads what is there within the timeout: value 0 when nothing came.
  virtual SysResult readWithTimeout(int fd, void* buffer, std::size_t count, int timeoutMilliseconds) = 0;
  // Discards input typed but not yet read.
  virtual SysResult discardInput(int fd) = 0;
  // Opens the terminal that `fd` is on afresh, for reading only and never
  // as the controlling terminal (ttyname, then O_RDONLY|O_NOCTTY): value is
  // the new descriptor.
  virtual SysResult openTerminalForReading(int fd) = 0;
  // True when `fd` was opened with read access.
  virtual bool isReadable(int fd) = 0;

  // Processes.
  // The effective user id of the process.
  virtual uid_t effectiveUser() = 0;
  // The account of `user` (getpwuid, then getgrouplist with the account's
  // own group): value is 1 when found, 0 when no account has that id.
  virtual SysResult findAccount(uid_t user, Account& account) = 0;
  // Takes the identity: the supplementary groups, then the group, then the
  // user, each for the real, effective and saved ids. Stops at the first
  // call that fails.
  virtual SysResult setIdentity(const std::vector<gid_t>& groups, gid_t group, uid_t user) = 0;
  // The environment strings of the process, as NAME=VALUE.
  virtual std::vector<std::string> environment() = 0;
  // Starts `program` with the arguments `arguments` (argv[0] included),
  // inheriting the environment and the standard streams, and the
  // descriptors `passed` as 3, 4, ... in their order, in a process group of
  // its own, and waits for it to end. SIGINT and SIGQUIT are ignored
  // meanwhile, and they and SIGPIPE get their default actions in the
  // program. When the process's group is in the foreground of its
  // terminal, the program's group is given the foreground until it ends,
  // and a stop of the program from the terminal (^Z) stops the process too.
  // value is the wait status. error is the errno of a failed start: of the
  // exec when the program could not be executed, of the process creation
  // when no process could be made (ENOMEM, also for a lack of processes).
  virtual SysResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<int>& passed) = 0;
  // Starts `program` as runProgram does, but holding nothing of the
  // process's: in a session of its own (no controlling terminal), with
  // `environment` (NAME=VALUE strings) as its whole environment, standard
  // input on /dev/null, standard output and standard error on two pipes,
  // `passed` as 3, 4, ..., no other descriptor. What comes on the pipes
  // goes to `output` as it is read, until both close; once the program has ended, only what it left
  // in them is read (a process it started may hold them open for ever).
  // SIGINT and SIGQUIT that reach the process meanwhile are sent on to the
  // program's process group. value is the wait status, error as for
  // runProgram (or of the pipes).
  virtual SysResult runRelayedProgram(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment, const std::vector<int>& passed,
                                      const ProgramOutput& output) = 0;
  // Calls `handler` with the signal number on SIGINT, SIGTERM, SIGHUP and
  // SIGQUIT, once a program that runProgram or runRelayedProgram waits for
  // has been killed with its whole process group (SIGKILL) and the
  // terminal's foreground taken back: no program outlives the process.
  // SIGPIPE is ignored from then on: a console reader that goes away must
  // not stop the run half way (writes to it just fail).
  virtual void onTerminatingSignal(void (*handler)(int signal)) = 0;
  // Ends the process by `signal` as its default action would.
  [[noreturn]] virtual void dieBySignal(int signal) = 0;
};

// The platform of the running process.
Platform& posixPlatform();

}  // namespace nightjob
