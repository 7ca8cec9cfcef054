#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/spawn_settings.h"
#include "platform/waited_command.h"

extern char** environ;

namespace nightjob {

// The build gives every system 64-bit offsets and times (see CMakeLists.txt):
// a 3 GiB player file, a record offset and a clock past 2038 all fit.
static_assert(sizeof(off_t) == 8, "off_t must hold 64 bits: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) == 8, "time_t must hold 64 bits: build with _TIME_BITS=64");
namespace {

SysResult resultOf(long value) {
  if (value < 0) return {value, errno};
  return {value, 0};
}

// statfs(2)'s f_type of every FUSE file system, fuseblk's too.
constexpr long kFuseMagic = 0x65735546;

// Retries a call that a signal interrupted before it did anything.
template <typename Call>
long retrying(Call call) {
  long value;
  do {
    value = call();
  } while (value < 0 && errno == EINTR);
  return value;
}

EntryType typeOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::Regular;
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISLNK(mode)) return EntryType::SymbolicLink;
  if (S_ISFIFO(mode)) return EntryType::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryType::Device;
  if (S_ISSOCK(mode)) return EntryType::Socket;
  return EntryType::Other;
}

void fill(const struct stat& st, FileInfo& info) {
  info.type = typeOf(st.st_mode);
  info.mode = st.st_mode & 07777;
  info.size = st.st_size;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.deviceNumber = st.st_rdev;
  info.links = st.st_nlink;
  info.modified = st.st_mtim;
  info.changed = st.st_ctim;
  info.owner = st.st_uid;
  info.group = st.st_gid;
}

// The argument strings as exec takes them, ended by a null pointer.
std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The errno of a refused posix_spawn: EAGAIN there is the lack of
// processes, whatever it means for files.
int startError(int spawnError) { return spawnError == EAGAIN ? ENOMEM : spawnError; }

// The first of the errnos that is not 0, or 0.
int firstError(std::initializer_list<int> errors) {
  for (int error : errors) {
    if (error != 0) return error;
  }
  return 0;
}

// SIGINT and SIGQUIT handled by `handler` (or SIG_IGN) for the object's
// lifetime; the run's own actions for them come back with its end.
class InterruptAndQuit {
 public:
  explicit InterruptAndQuit(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = terminatingSignals();
    ::sigaction(SIGINT, &action, &oldInterrupt_);
    ::sigaction(SIGQUIT, &action, &oldQuit_);
  }
  ~InterruptAndQuit() {
    ::sigaction(SIGINT, &oldInterrupt_, nullptr);
    ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  InterruptAndQuit(const InterruptAndQuit&) = delete;
  InterruptAndQuit& operator=(const InterruptAndQuit&) = delete;

 private:
  struct sigaction oldInterrupt_ {};
  struct sigaction oldQuit_ {};
};

// The terminating signals held back for the object's lifetime; before()
// is the mask as it was, which the command is started with.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held = terminatingSignals();
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

// Waits until the command has ended, leaving it unreaped; each stop of it
// goes to WaitedCommand::stopped.
void waitForEnd(pid_t child, WaitedCommand& waited) {
  for (;;) {
    siginfo_t info{};
    long got = retrying([&] { return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WSTOPPED | WNOWAIT); });
    if (got < 0 || info.si_code != CLD_STOPPED) return;
    // Taken from the queue, so the next wait sees what comes after.
    (void)retrying([&] { return ::waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED); });
    waited.stopped(info.si_status);
  }
}

// Reaps the ended command: its wait status.
int reaped(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The read end of a pipe whose write end a relayed program gets; both ends
// are closed with the object, the write end as soon as the program has it.
class RelayPipe {
 public:
  RelayPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) < 0) {
      error_ = errno;
      return;
    }
    read_ = ends[0];
    write_ = ends[1];
  }
  ~RelayPipe() {
    closeRead();
    closeWrite();
  }
  RelayPipe(const RelayPipe&) = delete;
  RelayPipe& operator=(const RelayPipe&) = delete;

  int error() const { return error_; }
  int readEnd() const { return read_; }
  int writeEnd() const { return write_; }
  void closeRead() { read_ = closed(read_); }
  void closeWrite() { write_ = closed(write_); }

 private:
  static int closed(int fd) {
    if (fd >= 0) (void)::close(fd);
    return -1;
  }

  int read_ = -1;
  int write_ = -1;
  int error_ = 0;
};

// How long the relay waits on quiet pipes before it looks whether the
// program has ended while something it started holds them.
constexpr int kEndCheckMilliseconds = 100;
constexpr std::size_t kRelayPiece = 65536;

// Whether the program has ended. It is left unreaped, so its process group
// number cannot be taken by another process while signals are passed on.
bool hasEnded(pid_t child) {
  siginfo_t info{};
  long waited = retrying([&] { return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT); });
  // ECHILD: the program was reaped without the run (SIGCHLD ignored).
  return waited < 0 || info.si_pid == child;
}

// Reads up to `count` bytes from the pipe and hands them on: the number
// read, 0 at its end, negative for a refused read.
long relayPiece(int fd, int stream, std::size_t count, std::vector<char>& buffer, const ProgramOutput& output) {
  long got = retrying([&] { return ::read(fd, buffer.data(), std::min(count, buffer.size())); });
  if (got > 0) output(stream, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  return got;
}

// Hands on what the pipe holds now, no more, and closes it: a process the
// program started that still writes to it is not waited for.
void relayWhatIsLeft(RelayPipe& pipe, int stream, std::vector<char>& buffer, const ProgramOutput& output) {
  int left = 0;
  if (pipe.readEnd() >= 0 && ::ioctl(pipe.readEnd(), FIONREAD, &left) == 0) {
    for (auto remaining = static_cast<std::size_t>(left); remaining > 0;) {
      long got = relayPiece(pipe.readEnd(), stream, remaining, buffer, output);
      if (got <= 0) break;
      remaining -= static_cast<std::size_t>(got);
    }
  }
  pipe.closeRead();
}

// Relays both pipes until they close or the program has ended, then waits
// for its end; the program is left unreaped.
void relayUntilEnded(RelayPipe& out, RelayPipe& err, pid_t child, const ProgramOutput& output) {
  std::vector<char> buffer(kRelayPiece);
  RelayPipe* pipes[2] = {&out, &err};
  const int streams[2] = {STDOUT_FILENO, STDERR_FILENO};
  for (;;) {
    pollfd watch[2] = {{out.readEnd(), POLLIN, 0}, {err.readEnd(), POLLIN, 0}};
    if (watch[0].fd < 0 && watch[1].fd < 0) break;
    if (::poll(watch, 2, kEndCheckMilliseconds) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (watch[i].revents != 0 && relayPiece(watch[i].fd, streams[i], kRelayPiece, buffer, output) <= 0)
          pipes[i]->closeRead();
      }
    }
    if (hasEnded(child)) {
      for (int i = 0; i < 2; ++i) relayWhatIsLeft(*pipes[i], streams[i], buffer, output);
      return;
    }
  }
  // Both pipes closed: the program may still run, as a command without output would.
  siginfo_t info{};
  (void)retrying([&] { return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT); });
}

// The run's handler of the terminating signals, called once the waited
// command is dead.
std::atomic<void (*)(int)> runsHandler{nullptr};

void endingBySignal(int signal) {
  killWaitedCommand();
  runsHandler.load()(signal);
}

class PosixPlatform final : public Platform {
 public:
  SysResult open(const std::string& path, int flags, unsigned mode) override {
    return resultOf(retrying([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); }));
  }

  SysResult close(int fd) override {
    // POSIX leaves the descriptor's state unspecified after EINTR; Linux has
    // released it, so the call is never repeated.
    return resultOf(::close(fd));
  }

  SysResult read(int fd, void* buffer, std::size_t count) override {
    return resultOf(retrying([&] { return ::read(fd, buffer, count); }));
  }

  SysResult write(int fd, const void* buffer, std::size_t count) override {
    return resultOf(retrying([&] { return ::write(fd, buffer, count); }));
  }

  SysResult pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return resultOf(retrying([&] { return ::pread(fd, buffer, count, offset); }));
  }

  SysResult pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return resultOf(retrying([&] { return ::pwrite(fd, buffer, count, offset); }));
  }

  SysResult fsync(int fd) override {
    return resultOf(retrying([&] { return ::fsync(fd); }));
  }

  SysResult fdatasync(int fd) override {
    return resultOf(retrying([&] { return ::fdatasync(fd); }));
  }

  SysResult fstat(int fd, FileInfo& info) override {
    struct stat st {};
    SysResult result = resultOf(::fstat(fd, &st));
    if (!result.failed()) fill(st, info);
    return result;
  }

  SysResult fchmod(int fd, unsigned mode) override { return resultOf(::fchmod(fd, mode)); }

  SysResult fchown(int fd, uid_t owner, gid_t group) override { return resultOf(::fchown(fd, owner, group)); }

  SysResult lstat(const std::string& path, FileInfo& info) override {
    struct stat st {};
    SysResult result = resultOf(::lstat(path.c_str(), &st));
    if (!result.failed()) fill(st, info);
    return result;
  }

  SysResult access(const std::string& path, int mode) override {
    return resultOf(::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS));
  }

  SysResult unlink(const std::string& path) override { return resultOf(::unlink(path.c_str())); }

  SysResult rename(const std::string& from, const std::string& to) override {
    return resultOf(::rename(from.c_str(), to.c_str()));
  }

  SysResult renameExclusive(const std::string& from, const std::string& to) override {
#ifdef RENAME_NOREPLACE
    return resultOf(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
#else
    return {-1, ENOSYS};
#endif
  }

  SysResult link(const std::string& from, const std::string& to) override {
    return resultOf(::link(from.c_str(), to.c_str()));
  }

  SysResult listDirectory(const std::string& path, const EntryNames& each) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return {-1, errno};
    long count = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) break;
      each(entry->d_name);
      ++count;
    }
    int error = errno;
    ::closedir(dir);
    if (error != 0) return {-1, error};
    return {count, 0};
  }

  unsigned umask() override {
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
  }

  SysResult openClosedStandardStreams() override {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
      // The descriptors below are open, so this one is the lowest free number.
      long opened = retrying([] { return ::open("/dev/null", O_RDWR); });
      if (opened < 0) return resultOf(opened);
    }
    return {0, 0};
  }

  SysResult flock(int fd, int operation) override {
    return resultOf(retrying([&] { return ::flock(fd, operation); }));
  }

  SysResult changeDirectory(const std::string& path) override { return resultOf(::chdir(path.c_str())); }

  SysResult openAt(int directory, const std::string& name, int flags) override {
    return resultOf(retrying([&] { return ::openat(directory, name.c_str(), flags | O_CLOEXEC); }));
  }

  SysResult lstatAt(int directory, const std::string& name, FileInfo& info) override {
    struct stat st {};
    SysResult result = resultOf(::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW));
    if (!result.failed()) fill(st, info);
    return result;
  }

  SysResult readLinkAt(int directory, const std::string& name, std::string& target) override {
    // A text that fills the buffer may have been cut: asked again with more room.
    for (std::size_t room = 256;; room *= 2) {
      target.resize(room);
      long length = ::readlinkat(directory, name.c_str(), target.data(), room);
      if (length < 0) return resultOf(length);
      if (static_cast<std::size_t>(length) < room) {
        target.resize(static_cast<std::size_t>(length));
        return {length, 0};
      }
    }
  }

  SysResult changeDirectoryTo(int fd) override { return resultOf(::fchdir(fd)); }

  SysResult currentDirectory(std::string& path) override {
    char* absolute = ::getcwd(nullptr, 0);
    if (absolute == nullptr) return {-1, errno};
    path = absolute;
    std::free(absolute);
    return {};
  }

  SysResult onFuseFileSystem(int fd) override {
    struct statfs fs {};
    if (retrying([&] { return ::fstatfs(fd, &fs); }) < 0) return {-1, errno};
    return {fs.f_type == kFuseMagic ? 1 : 0, 0};
  }

  SysResult readMountTable(std::string& table) override {
    table.clear();
    SysResult opened = open("/proc/self/mountinfo", O_RDONLY, 0);
    if (opened.failed()) return opened;
    int fd = opened.descriptor();
    SysResult result;
    char piece[65536];
    for (;;) {
      result = read(fd, piece, sizeof piece);
      if (result.failed() || result.value == 0) break;
      if (table.size() + static_cast<std::size_t>(result.value) > kMostMountTableBytes) {
        result = {-1, EFBIG};
        break;
      }
      table.append(piece, static_cast<std::size_t>(result.value));
    }
    (void)::close(fd);
    if (result.failed()) return result;
    return {static_cast<long>(table.size()), 0};
  }

  timespec fileSystemClock() override {
    // A clock that cannot be read gives the epoch, before every stamp, so
    // that no listing is trusted by its directory's stamps.
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) < 0) return timespec{};
    return now;
  }

  SysResult localTime(LocalTime& now) override {
    // localtime_r does not read TZ by itself. Read at the first reading of
    // the clock, not earlier: the zone file must not be the first file
    // opened while a standard stream may still be closed.
    if (!zoneRead_) ::tzset();
    zoneRead_ = true;
    timespec clock{};
    if (::clock_gettime(CLOCK_REALTIME, &clock) < 0) return {-1, errno};
    time_t seconds = clock.tv_sec;
    struct tm local {};
    errno = 0;
    if (::localtime_r(&seconds, &local) == nullptr) return {-1, errno != 0 ? errno : EOVERFLOW};
    now = LocalTime{local.tm_year + 1900,
                    local.tm_mon + 1,
                    local.tm_mday,
                    local.tm_hour,
                    local.tm_min,
                    local.tm_sec,
                    static_cast<int>(clock.tv_nsec / 10'000'000)};
    return {};
  }

  void sleepMilliseconds(int milliseconds) override {
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
    while (::nanosleep(&wait, &wait) < 0 && errno == EINTR) {
    }
  }

  bool isTerminal(int fd) override { return ::isatty(fd) == 1; }

  bool inForeground(int fd) override {
    pid_t group = ::tcgetpgrp(fd);
    return group >= 0 && group == ::getpgrp();
  }

  SysResult getTerminalMode(int fd, termios& mode) override { return resultOf(::tcgetattr(fd, &mode)); }

  SysResult setTerminalMode(int fd, const termios& mode) override {
    return resultOf(retrying([&] { return ::tcsetattr(fd, TCSANOW, &mode); }));
  }

  SysResult terminalSize(int fd, TerminalSize& size) override {
    winsize ws{};
    SysResult result = resultOf(::ioctl(fd, TIOCGWINSZ, &ws));
    if (!result.failed()) size = TerminalSize{ws.ws_row, ws.ws_col};
    return result;
  }

  SysResult readWithTimeout(int fd, void* buffer, std::size_t count, int timeoutMilliseconds) override {
    pollfd watch{fd, POLLIN, 0};
    long ready = retrying([&] { return ::poll(&watch, 1, timeoutMilliseconds); });
    if (ready <= 0) return resultOf(ready);
    return read(fd, buffer, count);
  }

  SysResult discardInput(int fd) override { return resultOf(::tcflush(fd, TCIFLUSH)); }

  SysResult openTerminalForReading(int fd) override {
    char name[256];
    if (int error = ::ttyname_r(fd, name, sizeof name)) return {-1, error};
    return open(name, O_RDONLY | O_NOCTTY, 0);
  }

  bool isReadable(int fd) override {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
  }

  uid_t effectiveUser() override { return ::geteuid(); }

  SysResult findAccount(uid_t user, Account& account) override {
    account = Account{};
    std::vector<char> strings(16384);
    passwd entry{};
    passwd* found = nullptr;
    int error;
    while ((error = ::getpwuid_r(user, &entry, strings.data(), strings.size(), &found)) == ERANGE)
      strings.resize(strings.size() * 2);
    // Some name services say "not found" as one of these errors.
    if (found == nullptr && (error == 0 || error == ENOENT || error == ESRCH)) return {0, 0};
    if (error != 0) return {-1, error};
    account.name = entry.pw_name;
    account.group = entry.pw_gid;
    account.home = entry.pw_dir != nullptr ? entry.pw_dir : "";
    account.shell = entry.pw_shell != nullptr ? entry.pw_shell : "";
    int count = 32;
    for (;;) {
      account.groups.resize(static_cast<std::size_t>(count));
      int wanted = count;
      if (::getgrouplist(entry.pw_name, entry.pw_gid, account.groups.data(), &wanted) >= 0) {
        account.groups.resize(static_cast<std::size_t>(wanted));
        return {1, 0};
      }
      count = wanted > count ? wanted : count * 2;
    }
  }

  SysResult setIdentity(const std::vector<gid_t>& groups, gid_t group, uid_t user) override {
    if (::setgroups(groups.size(), groups.data()) < 0) return {-1, errno};
    if (::setresgid(group, group, group) < 0) return {-1, errno};
    return resultOf(::setresuid(user, user, user));
  }

  std::vector<std::string> environment() override {
    std::vector<std::string> strings;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) strings.emplace_back(*entry);
    return strings;
  }

  SysResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<int>& passed) override {
    std::vector<char*> argv = argumentVector(arguments);
    // Asked and copied before SIGINT and SIGQUIT are ignored: until then
    // they end the run.
    int terminal = foregroundStream();
    PassedDescriptors given(passed);
    // As system(3) does while it waits.
    InterruptAndQuit ignoring(SIG_IGN);
    std::optional<WaitedCommand> waited;
    {
      SignalsHeld held;
      SpawnedDescriptors descriptors(given);
      SpawnAttributes attributes(held.before(), SpawnAttributes::Own::Group);
      // glibc's posix_spawn reports a failed exec as its result, which
      // tells a shell that could not be executed from one that ran.
      pid_t child = 0;
      int spawnError = firstError({given.error(), descriptors.error(), attributes.error()});
      if (spawnError == 0)
        spawnError = ::posix_spawn(&child, program.c_str(), descriptors.get(), attributes.get(), argv.data(), environ);
      if (spawnError != 0) return {-1, startError(spawnError)};
      waited.emplace(child, terminal);
    }
    pid_t child = waited->group();
    waitForEnd(child, *waited);
    waited.reset();
    return {reaped(child), 0};
  }

  SysResult runRelayedProgram(const std::string& program, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment, const std::vector<int>& passed,
                              const ProgramOutput& output) override {
    std::vector<char*> argv = argumentVector(arguments);
    std::vector<char*> envp = argumentVector(environment);
    RelayPipe out;
    RelayPipe err;
    PassedDescriptors given(passed);
    if (int error = firstError({out.error(), err.error(), given.error()})) return {-1, error};

    std::optional<WaitedCommand> waited;
    std::optional<InterruptAndQuit> passing;
    {
      // SIGINT and SIGQUIT among the signals held until the handlers know
      // the command's group, so none that comes at its start is lost.
      SignalsHeld held;
      SpawnedDescriptors descriptors(out.writeEnd(), err.writeEnd(), given);
      SpawnAttributes attributes(held.before(), SpawnAttributes::Own::Session);
      pid_t child = 0;
      int spawnError = firstError({descriptors.error(), attributes.error()});
      if (spawnError == 0)
        spawnError =
            ::posix_spawn(&child, program.c_str(), descriptors.get(), attributes.get(), argv.data(), envp.data());
      // Only the command may hold the write ends, so the pipes close with it.
      out.closeWrite();
      err.closeWrite();
      if (spawnError != 0) return {-1, startError(spawnError)};
      waited.emplace(child, -1);
      // In a session of its own, the command no longer has them from the terminal.
      passing.emplace(passOnToWaitedCommand);
    }
    pid_t child = waited->group();
    relayUntilEnded(out, err, child, output);
    passing.reset();
    waited.reset();
    return {reaped(child), 0};
  }

  void onTerminatingSignal(void (*handler)(int signal)) override {
    runsHandler = handler;
    struct sigaction action {};
    action.sa_handler = endingBySignal;
    action.sa_mask = terminatingSignals();
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
  }

  [[noreturn]] void dieBySignal(int signal) override {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    (void)::raise(signal);
    ::_exit(128 + signal);
  }

 private:
  bool zoneRead_ = false;
};

}  // namespace

Platform& posixPlatform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace nightjob
