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
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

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

TEST(CommandOutlivesNothing, OnTheTerminalTheCommandsOwnGroupHasTheForegroundWhileItRuns) {
  // With TOSTOP a write from the background would stop the command, and a
  // read from there always would: it writes, reads a typed line and says
  // where it ran.
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  RunOptions options;
  useShell(dir, "shell",
           "echo 'the command writes'; echo > ready; read line; echo \"$line\" > typed\n"
           "read -r stat < /proc/$$/stat; echo \"$stat\" > stat",
           options);
  std::string pane = "cd " + shellQuote(dir.path().string()) +
                     "; stty sane tostop; clear; COMSPEC=" + shellQuote(options.environment["COMSPEC"]) + " " +
                     NIGHTJOB_BINARY + "; echo $? > status.new; " + "mv status.new status; exec sleep 600";
  TmuxScreen screen(pane);
  ASSERT_TRUE(TmuxScreen::waitUntil([&] { return dir.exists("ready") || dir.exists("status"); }));
  screen.type("typed at the keyboard\r");
  bool ended = TmuxScreen::waitUntil([&] { return dir.exists("status"); });
  if (!ended) {
    for (const std::string& row : screen.rows()) ADD_FAILURE() << "not ended; the screen shows: " << row;
  }
  ASSERT_TRUE(ended);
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

}  // namespace
}  // namespace nightjob::testing
