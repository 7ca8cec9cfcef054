// Once root has taken the identity of the directory's owner, the copy
// command holds nothing of root's: seen from inside by a COMSPEC that
// records its descriptors, session and terminal, it runs in a session of
// its own with /dev/null and two pipes; what it writes reaches the run's
// streams byte for byte, and on a terminal (tmux) only as text; SIGINT and
// SIGQUIT sent to the run reach it; neither a process it leaves holding the
// pipes nor pipes it closes early make the run stop waiting wrongly.
// Without an identity switch it inherits the run's streams as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "faketime_memory.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

using namespace std::string_literals;

// What the command writes: terminal controls of every kind, a NUL, a high
// byte, a C1 control alone and in UTF-8, and one UTF-8 character.
const std::string kOutBytes = "out\x1b[2J\x1b]2;owned\x07\x1b[?1049h\x0e end\r\n"s;
const std::string kErrBytes = "err\x1b[31m\x9b\xc2\x9b\xc3\xa9\x7f\x00 end\n"s;
// The same as the run writes them in the C locale where its streams are
// no terminal: every control escaped, and every byte above 7F.
const char* const kOutEscaped = "out\\x1B[2J\\x1B]2;owned\\x07\\x1B[?1049h\\x0E end\r\n";
const char* const kErrEscaped = "err\\x1B[31m\\x9B\\xC2\\x9B\\xC3\\xA9\\x7F\\x00 end\n";
// The same as a UTF-8 screen shows them: every control a glyph.
const char* const kOutShown = "out\u2190[2J\u2190]2;owned\u2022\u2190[?1049h\u266b end";
const char* const kErrShown = "err\u2190[31m\u00a2\u252c\u00a2\u00e9\u2302  end";

struct Account {
  uid_t user;
  gid_t group;
};

Account nobody() {
  const passwd* account = ::getpwnam("nobody");
  if (account == nullptr) return {0, 0};
  return {account->pw_uid, account->pw_gid};
}

// A typical game, root's but open to all to read, or `owner`'s; gives the
// roster as it stands before a run.
std::string typicalGame(const TempDir& dir, const Account* owner = nullptr) {
  populateGame(dir, GameKind::Typical);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
  if (owner != nullptr) giveAll(dir.path(), owner->user, owner->group);
  return dir.read("user.maz");
}

// A command body that writes kOutBytes on standard output, then kErrBytes
// on standard error.
constexpr const char* kWritesBoth = "cat \"${0%/*}/out.bytes\"; cat \"${0%/*}/err.bytes\" >&2";

// A directory any user may use, outside the game's: COMSPEC's script there
// records what the command holds, does `body`, then hands the copy to
// /bin/sh. The record has a line "fd N TARGET" for each descriptor that
// survives an exec, "stat ..." and "parent ..." with /proc's stat of the
// shell and of the run, "parent-fd N TARGET" for the run's 0 to 2 (as far
// as the shell may see them) and "terminal yes" or "terminal no" for
// whether it can open a controlling terminal.
class Tools {
 public:
  explicit Tools(const std::string& body = "") {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    dir.write("out.bytes", kOutBytes);
    dir.write("err.bytes", kErrBytes);
    const std::string record = (dir / "record").string();
    // The frozen clock's shared memory is root's alone: what the command
    // starts as the game's user keeps the real clock.
    dir.write("shell",
              "#!/bin/sh\n(tr '\\0' '\\n' < /proc/$$/environ | sed 's/^/env /') > " + record +
                  ".env\n"
                  "unset LD_PRELOAD FAKETIME FAKETIME_SHARED\n(\n"
                  "  for f in /proc/$$/fd/*; do\n"
                  "    n=${f##*/}\n"
                  "    flags=$(sed -n 's/^flags:[[:space:]]*//p' /proc/$$/fdinfo/$n 2>/dev/null)\n"
                  "    [ -n \"$flags\" ] && [ $((0$flags & 02000000)) -eq 0 ] && echo \"fd $n $(readlink $f)\"\n"
                  "  done\n"
                  "  read -r stat < /proc/$$/stat; echo \"stat $stat\"\n"
                  "  read -r stat < /proc/$PPID/stat; echo \"parent $stat\"\n"
                  "  for n in 0 1 2; do echo \"parent-fd $n $(readlink /proc/$PPID/fd/$n)\"; done\n"
                  "  if (exec 3</dev/tty) 2>/dev/null; then echo terminal yes; else echo terminal no; fi\n"
                  ") > " +
                  record + " 2>&1\ncat " + record + ".env >> " + record + "\n" + body + "\nexec /bin/sh \"$@\"\n");
    ::chmod((dir / "shell").c_str(), 0755);
  }

  std::string at(const std::string& name) const { return (dir / name).string(); }

  // Makes a FIFO in the directory that any user may open.
  std::string fifo(const std::string& name) const {
    EXPECT_EQ(::mkfifo(at(name).c_str(), 0666), 0);
    ::chmod(at(name).c_str(), 0666);
    return at(name);
  }

  RunOptions options() const {
    RunOptions options = gameRunOptions();
    options.environment["COMSPEC"] = at("shell");
    return options;
  }

  // The record's lines by their first word, e.g. "fd" -> {"0 /dev/null", ...}.
  std::multimap<std::string, std::string> record() const {
    std::multimap<std::string, std::string> lines;
    std::istringstream text(dir.read("record"));
    for (std::string line; std::getline(text, line);) {
      std::size_t space = line.find(' ');
      lines.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return lines;
  }

  TempDir dir{Reach::EveryUser};
};

// A FIFO of the tools held open for reading and writing from before the
// run starts, so that neither the test nor the command ever waits in an
// open for a partner that does not come (a run that fails before its
// command would leave the test blocked for ever): what the command writes
// waits to be read, and the command's open for reading finds a writer.
class HeldFifo {
 public:
  explicit HeldFifo(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << path;
  }
  ~HeldFifo() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldFifo(const HeldFifo&) = delete;
  HeldFifo& operator=(const HeldFifo&) = delete;

  // The first line written to it, without its end; empty when the run ends
  // first, or nothing comes within the bound of TmuxScreen::waitUntil.
  std::string line(const std::future<RunResult>& run) const {
    std::string got;
    bool ended = false;
    TmuxScreen::waitUntil([&] {
      for (char byte = 0; ::read(fd_, &byte, 1) == 1;) {
        if (byte == '\n') return ended = true;
        got += byte;
      }
      return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    return ended ? got : "";
  }

  void write(const std::string& bytes) const {
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

 private:
  int fd_;
};

// The record's descriptors: number -> target.
std::map<int, std::string> descriptorsOf(const std::multimap<std::string, std::string>& record) {
  std::map<int, std::string> fds;
  for (auto [at, end] = record.equal_range("fd"); at != end; ++at) {
    std::size_t space = at->second.find(' ');
    fds[std::stoi(at->second.substr(0, space))] = at->second.substr(space + 1);
  }
  return fds;
}

std::vector<std::string> linesOf(const std::multimap<std::string, std::string>& record, const std::string& key) {
  std::vector<std::string> lines;
  for (auto [at, end] = record.equal_range(key); at != end; ++at) lines.push_back(at->second);
  return lines;
}

// The fields of a /proc stat line after the command's name: state, parent,
// process group, session, terminal, ...; the process id first.
std::vector<std::string> statFields(const std::string& stat) {
  std::vector<std::string> fields{stat.substr(0, stat.find(' '))};
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}
constexpr int kGroup = 3;
constexpr int kSession = 4;
constexpr int kTerminal = 5;

// What a run of a command that holds nothing of the run's records: beside
// its streams, only the two files its text names, the roster of `game`
// and the new backup.
void expectHoldsNothing(const Tools& tools, const TempDir& game) {
  auto record = tools.record();
  std::map<int, std::string> fds = descriptorsOf(record);
  ASSERT_EQ(fds.size(), 5u) << tools.dir.read("record");
  EXPECT_EQ(fds[0], "/dev/null");
  EXPECT_EQ(fds[1].rfind("pipe:[", 0), 0u) << fds[1];
  EXPECT_EQ(fds[2].rfind("pipe:[", 0), 0u) << fds[2];
  EXPECT_NE(fds[1], fds[2]);
  std::filesystem::path directory = std::filesystem::canonical(game.path());
  EXPECT_EQ(fds[3], (directory / "user.maz").string());
  EXPECT_EQ(fds[4], (directory / ".user.bak.nightjob-new").string());
  std::vector<std::string> stat = statFields(linesOf(record, "stat").at(0));
  EXPECT_EQ(stat[kSession], stat[0]);
  EXPECT_EQ(stat[kGroup], stat[0]);
  EXPECT_EQ(stat[kTerminal], "0");
  EXPECT_EQ(linesOf(record, "terminal"), std::vector<std::string>{"no"});
}

// The two ways root runs the command: as the owner, holding nothing of
// root's, or in a directory only root may write, inheriting the run's.
struct Variant {
  const char* what;
  bool relayed;
};
constexpr Variant kVariants[] = {{"identity taken", true}, {"no identity taken", false}};

class CommandOfRoot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SIGQUIT's default action would leave a core file in the game directory.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can change its identity";
    owner = nobody();
    ASSERT_NE(owner.user, 0u) << "no account nobody";
    roster = typicalGame(game, &owner);
  }

  Account owner{};
  TempDir game;
  std::string roster;
};

TEST_F(CommandOfRoot, AfterTheIdentitySwitchItHoldsNothingAndItsOutputComesAsText) {
  // The same game where root takes no identity: the command inherits.
  TempDir rootsGame;
  typicalGame(rootsGame);
  Tools inheritedTools(kWritesBoth);
  RunOptions inheritedOptions = inheritedTools.options();
  inheritedOptions.environment["LANG"] = "C";
  inheritedOptions.environment["LC_ALL"] = "\x01unset";
  RunResult inherited = runNightjob(rootsGame.path(), inheritedOptions);
  ASSERT_EQ(inherited.exitStatus, 0) << inherited.out << inherited.err;
  EXPECT_NE(inherited.out.find(kOutBytes), std::string::npos) << inherited.out;
  EXPECT_EQ(inherited.err, kErrBytes);

  Tools tools(kWritesBoth);
  RunOptions options = tools.options();
  options.environment["LANG"] = "C";
  options.environment["LC_ALL"] = "\x01unset";
  // A descriptor the run itself inherited, not close-on-exec, stays the run's.
  int runsOwn = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(runsOwn, 3);
  RunResult relayed = runNightjob(game.path(), options);
  ::close(runsOwn);
  ASSERT_EQ(relayed.exitStatus, 0) << relayed.out << relayed.err;
  expectHoldsNothing(tools, game);
  EXPECT_EQ(game.read("user.bak"), roster);

  // At the same place as when the command wrote them itself, escaped.
  std::string expected = inherited.out;
  expected.replace(expected.find(kOutBytes), kOutBytes.size(), kOutEscaped);
  EXPECT_EQ(relayed.out, expected);
  EXPECT_EQ(relayed.err, kErrEscaped);
}

TEST_F(CommandOfRoot, ItsOutputIsShownUpTo65536BytesAndTheRestCounted) {
  // Every byte value, then a mebibyte, on standard output; in the C locale.
  std::string every;
  std::string escaped;
  for (int value = 0; value < 256; ++value) {
    every += static_cast<char>(value);
    const bool acts = value == '\b' || value == '\t' || value == '\n' || value == '\r';
    if (value == '\\') {
      escaped += "\\\\";
    } else if (acts || (value >= 0x20 && value <= 0x7E)) {
      escaped += static_cast<char>(value);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", value);
      escaped += hex;
    }
  }
  const std::string tail(65536 - 256, 'A');
  for (const Variant& c : kVariants) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string before = typicalGame(dir, c.relayed ? &owner : nullptr);
    Tools tools("cat \"${0%/*}/every.bytes\"; head -c 1048576 /dev/zero | tr '\\0' A");
    tools.dir.write("every.bytes", every);
    RunOptions options = tools.options();
    options.environment["LANG"] = "C";
    options.environment["LC_ALL"] = "\x01unset";
    RunResult result = runNightjob(dir.path(), options);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.read("user.bak"), before);
    if (c.relayed) {
      EXPECT_NE(result.out.find(escaped + tail + "Removed:"), std::string::npos);
      EXPECT_EQ(result.out.find("AAAAAAAAAAAAAAAAAAAAAAAAA" + tail), std::string::npos);
      EXPECT_EQ(result.err, "nightjob: the copy command wrote 983296 bytes more; they are not shown\n");
    } else {
      // Its own writes on the run's streams: nothing is held back.
      EXPECT_NE(result.out.find(every + std::string(1048576, 'A')), std::string::npos);
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST_F(CommandOfRoot, AfterTheIdentitySwitchItsEnvironmentIsItsOwn) {
  const passwd* account = ::getpwuid(owner.user);
  ASSERT_NE(account, nullptr);
  const std::string shell = *account->pw_shell != '\0' ? account->pw_shell : "/bin/sh";
  const std::vector<std::string> own{"PATH=/usr/local/bin:/usr/bin:/bin",
                                     std::string("HOME=") + account->pw_dir,
                                     std::string("USER=") + account->pw_name,
                                     std::string("LOGNAME=") + account->pw_name,
                                     "SHELL=" + shell,
                                     "LANG=C.UTF-8",
                                     "LC_TIME=C",
                                     "TZ=UTC0"};
  for (const Variant& c : kVariants) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    typicalGame(dir, c.relayed ? &owner : nullptr);
    Tools tools;
    // Root's whole environment is the run's, and only the locale and the
    // zone of it are the command's.
    RunOptions options = tools.options();
    options.wrapper = {"env",
                       "-i",
                       "LANG=C.UTF-8",
                       "LC_TIME=C",
                       "TZ=UTC0",
                       "SECRET=of root's",
                       "HOME=/root",
                       "PATH=/root/bin:/usr/bin:/bin",
                       "COMSPEC=" + tools.at("shell")};
    RunResult result = runNightjob(dir.path(), options);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    std::vector<std::string> environment = linesOf(tools.record(), "env");
    std::sort(environment.begin(), environment.end());
    if (c.relayed) {
      std::vector<std::string> expected = own;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(environment, expected);
    } else {
      EXPECT_NE(std::find(environment.begin(), environment.end(), "SECRET=of root's"), environment.end());
      EXPECT_NE(std::find(environment.begin(), environment.end(), "COMSPEC=" + tools.at("shell")), environment.end());
    }
  }
}

TEST_F(CommandOfRoot, AShellTheOwnerCannotStartEndsTheRunBeforeAnyRemoval) {
  struct Case {
    const char* what;
    unsigned mode;
    const char* reason;
  };
  for (const Case& c :
       {Case{"root's alone", 0700, "Permission denied"}, Case{"missing", 0, "No such file or directory"}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    typicalGame(dir, &owner);
    Tools tools;
    if (c.mode == 0) {
      std::filesystem::remove(tools.at("shell"));
    } else {
      ASSERT_EQ(::chmod(tools.at("shell").c_str(), c.mode), 0);
    }
    RunResult result = runNightjob(dir.path(), tools.options());
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport("Illegal function call"))) << result.out;
    EXPECT_EQ(result.out.find("Removed:"), std::string::npos);
    EXPECT_EQ(result.err, std::string("nightjob: COMSPEC: ") + c.reason + "\n");
  }
}

TEST_F(CommandOfRoot, WithoutAnIdentitySwitchItInheritsTheRunsStreams) {
  struct Case {
    const char* what;
    bool nobodysGame;
    std::vector<std::string> wrapper;
  };
  const std::string user = std::to_string(owner.user);
  const std::string group = std::to_string(owner.group);
  for (const Case& c : {Case{"root in a directory only root may write", false, {}},
                        Case{"the directory's own user",
                             true,
                             {"setpriv", "--reuid=" + user, "--regid=" + group, "--clear-groups", "--"}}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string before = typicalGame(dir, c.nobodysGame ? &owner : nullptr);
    Tools tools;
    RunOptions options = tools.options();
    options.wrapper = c.wrapper;
    // The frozen clock's shared memory is root's alone; the day does not
    // matter here.
    options.fakeTime.clear();
    RunResult result = runNightjob(dir.path(), options);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(dir.read("user.bak"), before);

    auto record = tools.record();
    std::map<int, std::string> fds = descriptorsOf(record);
    std::vector<std::string> parents = linesOf(record, "parent-fd");
    ASSERT_EQ(parents.size(), 3u);
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(std::to_string(n) + " " + fds[n], parents[n]);
      EXPECT_FALSE(fds[n].empty());
    }
    std::vector<std::string> stat = statFields(linesOf(record, "stat").at(0));
    std::vector<std::string> parent = statFields(linesOf(record, "parent").at(0));
    EXPECT_EQ(stat[kSession], parent[kSession]);
    EXPECT_NE(stat[kSession], stat[0]);
  }
}

TEST_F(CommandOfRoot, SigintAndSigquitSentToTheRunReachTheCommand) {
  for (int signal : {SIGINT, SIGQUIT}) {
    std::string name = sigabbrev_np(signal);
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string before = typicalGame(dir, &owner);
    // The command says it is ready, then waits until a signal comes (a
    // trapped signal ends the wait builtin, even one that came before it);
    // its trap makes the copy, so only a signal that came lets the run end well.
    Tools tools(
        "trap 'kill $!; echo INT > \"${0%/*}/caught\"; exec /bin/sh \"$@\"' INT\n"
        "trap 'kill $!; echo QUIT > \"${0%/*}/caught\"; exec /bin/sh \"$@\"' QUIT\n"
        "echo $PPID > \"${0%/*}/ready\"\n"
        "sleep 100000 &\n"
        "wait $!\n"
        "exit 1");
    const HeldFifo ready(tools.fifo("ready"));
    auto run = std::async(std::launch::async, [&] { return runNightjob(dir.path(), tools.options()); });
    const std::string pid = ready.line(run);
    ASSERT_FALSE(pid.empty()) << "the command never said it was ready";
    ASSERT_EQ(::kill(std::stoi(pid), signal), 0);
    RunResult result = run.get();
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(tools.dir.read("caught"), name + "\n");
    EXPECT_EQ(dir.read("user.bak"), before);
  }
}

TEST_F(CommandOfRoot, TheRunWaitsForTheCommandNotForPipesOthersHold) {
  // A process the command leaves behind holds the pipes open: the run
  // ends once the command has, with what it wrote.
  Tools tools("echo before; sleep 100000 & echo $! > \"${0%/*}/left\"");
  RunResult result = runNightjob(game.path(), tools.options());
  std::string left = tools.dir.read("left");
  if (!left.empty()) ::kill(std::stoi(left), SIGKILL);
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("before\n"), std::string::npos) << result.out;
  EXPECT_EQ(game.read("user.bak"), roster);
}

TEST_F(CommandOfRoot, TheRunWaitsForTheCommandThatClosedItsOutput) {
  // The command closes its output and goes on until the test lets it
  // copy: the run waits for its end, not only for the pipes.
  Tools tools("echo $PPID > \"${0%/*}/run.pid\"; echo before; exec >&- 2>&-; read go < \"${0%/*}/go\"");
  const HeldFifo go(tools.fifo("go"));
  auto run = std::async(std::launch::async, [&] { return runNightjob(game.path(), tools.options()); });
  // Let it copy only once the run is waiting for a process, or has gone
  // on without: a run that took the pipes' end for the command's would
  // otherwise race the copy and pass now and then.
  bool waitingOrEnded = TmuxScreen::waitUntil([&] {
    if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return true;
    if (!tools.dir.exists("run.pid") || tools.dir.read("run.pid").empty()) return false;
    std::ifstream wchan("/proc/" + std::to_string(std::stoi(tools.dir.read("run.pid"))) + "/wchan");
    std::string waitingIn;
    wchan >> waitingIn;
    return waitingIn == "do_wait";
  });
  EXPECT_TRUE(waitingOrEnded);
  go.write("go\n");
  RunResult result = run.get();
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("before\n"), std::string::npos) << result.out;
  EXPECT_EQ(game.read("user.bak"), roster);
}

TEST_F(CommandOfRoot, OnTheScreenItsOutputIsTextAtTheCursorAndNeverAControl) {
  for (const Variant& c : kVariants) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string before = typicalGame(dir, c.relayed ? &owner : nullptr);
    Tools tools(c.relayed ? kWritesBoth : "");
    std::string run = "env LANG=C.UTF-8 LC_ALL= TZ=UTC0 COMSPEC=" + tools.at("shell") +
                      " LD_PRELOAD=" + NIGHTJOB_FAKETIME_LIB + " FAKETIME='" + kGameDay + "' " +
                      faketimeSharedAssignment() + " " + NIGHTJOB_BINARY;
    std::string pane = "cd " + shellQuote(dir.path().string()) + "; stty sane; printf '\\033]2;before\\033\\\\'; " +
                       "clear; echo top; " + run + "; echo $? > " + tools.at("status.new") + "; echo 'after lqx'; mv " +
                       tools.at("status.new") + " " + tools.at("status") + "; exec sleep 600";
    TmuxScreen screen(pane);
    bool ended = TmuxScreen::waitUntil([&] { return tools.dir.exists("status"); });
    if (!ended) {
      for (const std::string& row : screen.rows()) ADD_FAILURE() << "not ended; the screen shows: " << row;
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(tools.dir.read("status"), "0\n");
    EXPECT_EQ(dir.read("user.bak"), before);
    if (!c.relayed) {
      // The pane is the run's controlling terminal, and the command's.
      EXPECT_EQ(linesOf(tools.record(), "terminal"), std::vector<std::string>{"yes"});
      continue;
    }
    expectHoldsNothing(tools, dir);

    std::vector<std::string> rows = screen.rows();
    EXPECT_EQ(rows.at(0), "top");  // nothing cleared the screen
    auto out = std::find(rows.begin(), rows.end(), kOutShown);
    if (out == rows.end()) {
      for (const std::string& row : rows) ADD_FAILURE() << "no row " << kOutShown << "; the screen shows: " << row;
    }
    ASSERT_NE(out, rows.end());
    // At the cursor: on the row after the run's last line before the copy.
    ASSERT_NE(out, rows.begin());
    EXPECT_EQ(out[-1], "new pit: 44");
    ASSERT_NE(out + 1, rows.end());
    EXPECT_EQ(out[1], kErrShown);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "after lqx"), rows.end());
    EXPECT_EQ(screen.format("#{pane_title}"), "before");
    EXPECT_EQ(screen.format("#{alternate_on}"), "0");
  }
}

}  // namespace
}  // namespace nightjob::testing
