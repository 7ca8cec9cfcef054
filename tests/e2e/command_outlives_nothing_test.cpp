// No command outlives the run: the copy command runs in a process group
// of its own, whether or not root took the owner's identity, and a signal
// that ends the run while it works kills that whole group first, so a
// process it started can never write user.bak after the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

// The process group of a process, from /proc; 0 when it is gone.
pid_t groupOf(const std::filesystem::path& process) {
  std::ifstream stat(process / "stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string state;
  pid_t parent = 0;
  pid_t group = 0;
  fields >> state >> parent >> group;
  // A zombie has ended; only its parent's wait is left.
  return state == "Z" ? 0 : group;
}

bool anyProcessIn(pid_t group) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") == std::string::npos && groupOf(entry.path()) == group) return true;
  }
  return false;
}

TEST(CommandOutlivesNothing, ASignalThatEndsTheRunDuringTheCopyKillsTheCommandsWholeGroup) {
  struct Case {
    const char* what;
    bool identity;
  };
  for (const Case& c : {Case{"no identity taken", false}, Case{"the owner's identity taken", true}}) {
    SCOPED_TRACE(c.what);
    const passwd* nobody = ::getpwnam("nobody");
    if (c.identity && (::geteuid() != 0 || nobody == nullptr)) {
      std::cout << "skipped: " << c.what << " needs root and an account nobody\n";
      continue;
    }
    TempDir dir;
    populateGame(dir, GameKind::Typical);
    const std::string roster = dir.read("user.maz");
    ASSERT_EQ(::mkfifo((dir / "late").c_str(), 0666), 0);
    RunOptions options = gameRunOptions();
    // The command starts a process that would write user.bak once the
    // FIFO `late` has a writer, says who it is and waits for it; neither
    // holds the run's streams, so a run that left them behind still ends.
    useShell(dir, "shell",
             "exec >/dev/null 2>&1\n"
             "(read go < late; echo late > user.bak) &\n"
             "echo $$ > group.new; echo $PPID > run.new; mv group.new group; mv run.new run\n"
             "wait",
             options);
    if (c.identity) {
      ::chmod(dir.path().c_str(), 0755);
      giveAll(dir.path(), nobody->pw_uid, nobody->pw_gid);
    }
    auto run = std::async(std::launch::async, [&] { return runNightjob(dir.path(), options); });
    bool started = TmuxScreen::waitUntil(
        [&] { return dir.exists("run") || run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    ASSERT_TRUE(started);
    ASSERT_TRUE(dir.exists("run")) << run.get().out;
    const pid_t group = std::stoi(dir.read("group"));
    ASSERT_EQ(::kill(std::stoi(dir.read("run")), SIGTERM), 0);
    RunResult result = run.get();
    EXPECT_EQ(result.signal, SIGTERM) << result.exitStatus << result.out << result.err;

    EXPECT_TRUE(TmuxScreen::waitUntil([&] { return !anyProcessIn(group); })) << "group " << group << " is left";
    // Nobody is left to read the FIFO, so nothing can ever write user.bak.
    int writer = ::open((dir / "late").c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(writer, -1);
    EXPECT_EQ(errno, ENXIO);
    if (writer >= 0) ::close(writer);
    if (anyProcessIn(group)) ::kill(-group, SIGKILL);  // what a failure left
    EXPECT_NE(dir.read("user.bak"), "late\n");
    EXPECT_EQ(dir.read("user.maz"), roster);
  }
}

// A pane's shell command: in the game directory, `before`, then the run
// with the options' COMSPEC, its status saved as `status`, then `after`.
std::string inPane(const TempDir& dir, RunOptions& options, const std::string& before, const std::string& after = "") {
  return "cd " + shellQuote(dir.path().string()) + "; " + before +
         "; COMSPEC=" + shellQuote(options.environment["COMSPEC"]) + " " + NIGHTJOB_BINARY +
         "; echo $? > status.new; mv status.new status; " + after + "exec sleep 600";
}

// Waits until the pane's shell has made `file`; when it never does, the
// rows of the screen say what happened instead.
bool appears(TmuxScreen& screen, const TempDir& dir, const std::string& file) {
  if (TmuxScreen::waitUntil([&] { return dir.exists(file); })) return true;
  for (const std::string& row : screen.rows()) ADD_FAILURE() << "no " << file << "; the screen shows: " << row;
  return false;
}

// The command says it is ready, then copies once it has read a line
// typed at the keyboard.
constexpr const char* kReadsALine = "echo > ready; read line; echo \"$line\" > typed";

TEST(CommandOutlivesNothing, OnTheTerminalTheCommandsOwnGroupHasTheForegroundWhileItRuns) {
  // With TOSTOP a write from the background would stop the command, and a
  // read from there always would: it writes, reads a typed line and says
  // where it ran.
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  RunOptions options;
  useShell(dir, "shell",
           std::string("echo 'the command writes'; ") + kReadsALine +
               "\nread -r stat < /proc/$$/stat; echo \"$stat\" > stat",
           options);
  TmuxScreen screen(inPane(dir, options, "stty sane tostop; clear"));
  ASSERT_TRUE(TmuxScreen::waitUntil([&] { return dir.exists("ready") || dir.exists("status"); }));
  screen.type("typed at the keyboard\r");
  ASSERT_TRUE(appears(screen, dir, "status"));
  EXPECT_EQ(dir.read("status"), "0\n");
  EXPECT_EQ(dir.read("typed"), "typed at the keyboard\n");
  std::vector<std::string> rows = screen.rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "the command writes"), rows.end());
  // pid (name) state parent group session terminal foreground-group ...
  std::istringstream stat(dir.read("stat"));
  std::string pid, name, state, parent, group, session, terminal, foreground;
  stat >> pid >> name >> state >> parent >> group >> session >> terminal >> foreground;
  EXPECT_EQ(group, pid);
  EXPECT_EQ(foreground, pid);
}

TEST(CommandOutlivesNothing, OnTheTerminalTheSuspendKeyStopsTheRunWithTheCommandAndBothGoOn) {
  // A shell with job control, as at a prompt: ^Z while the command works
  // must give the shell its prompt back (the run's status 148, stopped by
  // SIGTSTP), and fg must let the command go on (it copies once the FIFO
  // `go` gives it a line) and the run end well.
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  const std::string before = dir.read("user.maz");
  ASSERT_EQ(::mkfifo((dir / "go").c_str(), 0600), 0);
  RunOptions options;
  useShell(dir, "shell", "echo > ready; read line < go", options);
  TmuxScreen screen(inPane(dir, options, "set -m; stty sane", "fg; echo $? > resumed.new; mv resumed.new resumed; "));
  ASSERT_TRUE(TmuxScreen::waitUntil([&] { return dir.exists("ready") || dir.exists("status"); }));
  screen.type("\x1a");
  ASSERT_TRUE(appears(screen, dir, "status"));
  EXPECT_EQ(dir.read("status"), "148\n");
  // Once fg has let the command go on, it opens the FIFO again if the stop
  // came before it had.
  int go = -1;
  EXPECT_TRUE(TmuxScreen::waitUntil([&] { return (go = ::open((dir / "go").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
  if (go >= 0) {
    EXPECT_EQ(::write(go, "go\n", 3), 3);
    ::close(go);
  }
  ASSERT_TRUE(appears(screen, dir, "resumed"));
  EXPECT_EQ(dir.read("resumed"), "0\n");
  EXPECT_EQ(dir.read("user.bak"), before);
}

}  // namespace
}  // namespace nightjob::testing
