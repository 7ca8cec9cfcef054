// Under systemd, standard error is the journal, and JOURNAL_STREAM names its
// device and inode: each line on standard error then begins with the
// priority the journal reads, <3> for a failure or a refusal to start, <4>
// for a warning. Standard output keeps its bytes; standard error of any
// other device and inode gets no prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// Where the run's streams go: standard output and standard error both to
// one file (as both go to one journal socket under systemd), and
// JOURNAL_STREAM naming that file or another one.
enum class Journal { StandardError, AnotherFile, None };

struct JournalRun {
  std::string written;  // what both streams wrote, in order
  int exitStatus = -1;
};

JournalRun runUnderJournal(const TempDir& game, Journal journal, RunOptions options) {
  TempDir logs;
  const std::string log = (logs / "journal").string();
  const std::string other = (logs / "other").string();
  logs.write("journal", "");
  logs.write("other", "");
  std::string names = journal == Journal::StandardError ? "\"$0\"" : "\"$1\"";
  std::string set =
      journal == Journal::None ? "unset JOURNAL_STREAM; " : "export JOURNAL_STREAM=$(stat -c %d:%i " + names + "); ";
  options.wrapper = {"/bin/sh", "-c", set + "shift; exec \"$@\" >>\"$0\" 2>&1", log, other};
  RunResult result = runNightjob(game.path(), options);
  return {logs.read("journal"), result.exitStatus};
}

TEST(Journal, AFailureLineIsAnErrAndTheReportKeepsItsBytes) {
  TempDir game;
  populateGame(game, GameKind::Typical);
  std::filesystem::remove(game / "limit.fil");
  JournalRun plain = runUnderJournal(game, Journal::None, gameRunOptions());
  JournalRun journal = runUnderJournal(game, Journal::StandardError, gameRunOptions());
  const std::string line = "nightjob: limit.fil: No such file or directory\n";
  ASSERT_TRUE(plain.written.ends_with(line)) << plain.written;
  EXPECT_EQ(journal.exitStatus, 1);
  EXPECT_EQ(journal.written, plain.written.substr(0, plain.written.size() - line.size()) + "<3>" + line);
  EXPECT_EQ(runUnderJournal(game, Journal::AnotherFile, gameRunOptions()).written, plain.written);
}

TEST(Journal, ARefusalToStartIsAnErr) {
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
    int status;
  };
  TempDir game;
  populateGame(game, GameKind::Typical);
  for (const Case& c : {Case{{"-x"},
                             "<3>nightjob: unknown argument '-x'; usage: nightjob [-n] [-C DIR] [--list [--json]] "
                             "[--help] [--version]\n",
                             2},
                        Case{{"-C", "/nonexistent"}, "<3>nightjob: /nonexistent: No such file or directory\n", 2}}) {
    RunOptions options = gameRunOptions();
    options.arguments = c.arguments;
    JournalRun journal = runUnderJournal(game, Journal::StandardError, options);
    EXPECT_EQ(journal.written, c.line);
    EXPECT_EQ(journal.exitStatus, c.status);
  }
}

// A stopped run's line (the clock behind the last run) is an err; on
// --list, which goes on to show the roster, the same line is a warning.
TEST(Journal, TheClockBehindIsAnErrForTheRunAndAWarningForTheList) {
  TempDir game;
  populateGame(game, GameKind::Typical);
  game.write("daily2.fil", "02-20-1996\r\n 7 \r\n 12 \r\n 55 \r\n 81 \r\n");
  const std::string line =
      "nightjob: daily2.fil: the last run was on 02-20-1996, after today (02-19-1996); is the clock right? If it is, "
      "remove daily2.fil\n";
  EXPECT_EQ(runUnderJournal(game, Journal::StandardError, gameRunOptions()).written, "<3>" + line);
  RunOptions list = gameRunOptions();
  list.arguments = {"--list"};
  JournalRun listed = runUnderJournal(game, Journal::StandardError, list);
  EXPECT_EQ(listed.exitStatus, 0);
  EXPECT_TRUE(listed.written.starts_with("<4>" + line + "slot  name")) << listed.written;
}

// Root in another user's directory: a root file with a second link is not
// handed over, a warning; the run then fails at it, an err.
TEST(Journal, ARootFileNotHandedOverIsAWarning) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root hands files over";
  constexpr uid_t kNobody = 65534;
  TempDir game;
  populateGame(game, GameKind::Typical);
  TempDir elsewhere;
  ASSERT_EQ(::link((game / "limit.fil").c_str(), (elsewhere / "limit.link").c_str()), 0);
  ASSERT_EQ(::chmod((game / "limit.fil").c_str(), 0600), 0);
  for (const auto& entry : std::filesystem::directory_iterator(game.path())) {
    if (entry.path().filename() != "limit.fil") {
      ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
  }
  ASSERT_EQ(::chown(game.path().c_str(), kNobody, kNobody), 0);
  JournalRun journal = runUnderJournal(game, Journal::StandardError, gameRunOptions());
  EXPECT_EQ(journal.exitStatus, 1);
  EXPECT_TRUE(
      journal.written.starts_with("<4>nightjob: limit.fil: not handed over to the directory's owner: 2 links\n"))
      << journal.written;
  EXPECT_TRUE(journal.written.ends_with("\r\n<3>nightjob: limit.fil: Permission denied\n")) << journal.written;
}

TEST(Journal, OutputTheCopyCommandWroteBeyondWhatIsShownIsAWarning) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root relays the command's output";
  TempDir game;
  populateGame(game, GameKind::Typical);
  RunOptions options = gameRunOptions();
  useShell(game, "shell", "yes | head -c 70000", options);
  giveAll(game.path(), 65534, 65534);
  JournalRun journal = runUnderJournal(game, Journal::StandardError, options);
  EXPECT_EQ(journal.exitStatus, 0) << journal.written;
  EXPECT_NE(journal.written.find("y\ny\n<4>nightjob: the copy command wrote 4464 bytes more; they are not shown\n"),
            std::string::npos);
}

}  // namespace
}  // namespace nightjob::testing
