// The line on standard error that names what failed in the system's terms:
// after the report, before the key prompt, and not when standard error is
// the terminal the screen is drawn on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

struct BrokenGame {
  const char* label;
  // Breaks a typical game directory; may add to the run's environment.
  std::function<void(const TempDir& dir, RunOptions& options)> breakIt;
  const char* report;  // the failure text of the report on standard output
  const char* line;    // all of standard error
};

void makeReadOnly(const TempDir& dir, const char* name) { ASSERT_EQ(::chmod((dir / name).c_str(), 0444), 0); }

// A shell for COMSPEC that first runs `before`, then the command.
void useShell(const TempDir& dir, RunOptions& options, const std::string& before) {
  dir.write(".shell", "#!/bin/sh\n" + before + "\nexec /bin/sh \"$@\"\n");
  ASSERT_EQ(::chmod((dir / ".shell").c_str(), 0755), 0);
  options.environment["COMSPEC"] = (dir / ".shell").string();
}

const BrokenGame kBrokenGames[] = {
    {"NoLimitFile", [](const TempDir& dir, RunOptions&) { std::filesystem::remove(dir / "limit.fil"); },
     "File not found", "nightjob: limit.fil: No such file or directory\n"},
    {"EmptyLimitFileStoredInCapitals",
     [](const TempDir& dir, RunOptions&) {
       std::filesystem::remove(dir / "limit.fil");
       dir.write("LIMIT.FIL", "   ");
     },
     "Input past end of file", "nightjob: LIMIT.FIL: no number before the end of the file\n"},
    {"DailyFileWithLfLineEnds",
     [](const TempDir& dir, RunOptions&) { dir.write("daily2.fil", "02-18-1996\n 7 \n 12 \n 55 \n 81 \n"); },
     "Input past end of file",
     "nightjob: daily2.fil: no number before the end of the file; its lines end in LF alone, not CR LF\n"},
    {"ShortDailyFileWithCrLfLineEnds",
     [](const TempDir& dir, RunOptions&) { dir.write("daily2.fil", "02-18-1996\r\n 7 \r\n"); },
     "Input past end of file", "nightjob: daily2.fil: no number before the end of the file\n"},
    {"LimitTooLarge", [](const TempDir& dir, RunOptions&) { dir.write("limit.fil", "1E39\r\n"); }, "Overflow",
     "nightjob: limit.fil: number too large\n"},
    {"LimitBeyondItsTypeMark", [](const TempDir& dir, RunOptions&) { dir.write("limit.fil", "40000%\r\n"); },
     "Type mismatch", "nightjob: limit.fil: number does not fit its type mark\n"},
    {"LimitFileIsADirectory",
     [](const TempDir& dir, RunOptions&) {
       std::filesystem::remove(dir / "limit.fil");
       std::filesystem::create_directory(dir / "limit.fil");
     },
     "Path/File access error", "nightjob: limit.fil: not a regular file\n"},
    {"ReadOnlyDailyFile", [](const TempDir& dir, RunOptions&) { makeReadOnly(dir, "daily2.fil"); },
     "Path/File access error", "nightjob: daily2.fil: read-only\n"},
    {"ReadOnlyPlayerFileWithAControlByte",
     [](const TempDir& dir, RunOptions&) {
       dir.write("3_\x1b\\.maz", "player file");
       makeReadOnly(dir, "3_\x1b\\.maz");
     },
     "Path/File access error", "nightjob: 3_\\x1B\\\\.maz: read-only\n"},
    {"ShellCannotBeStarted",
     [](const TempDir&, RunOptions& options) { options.environment["COMSPEC"] = "/nonexistent/shell"; },
     "Illegal function call", "nightjob: COMSPEC: No such file or directory\n"},
    {"DailyFileGoneBeforeItsRewrite",
     [](const TempDir& dir, RunOptions& options) { useShell(dir, options, "rm daily2.fil"); }, "File not found",
     "nightjob: daily2.fil: no file to delete\n"},
};

void PrintTo(const BrokenGame& game, std::ostream* out) { *out << game.label; }

class FailureLine : public ::testing::TestWithParam<BrokenGame> {};

TEST_P(FailureLine, FollowsTheUnchangedReportOnStandardError) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  RunOptions options = gameRunOptions();
  GetParam().breakIt(dir, options);

  RunResult result = runNightjob(dir.path(), options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport(GetParam().report))) << result.out;
  EXPECT_EQ(result.err, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(BrokenGames, FailureLine, ::testing::ValuesIn(kBrokenGames),
                         [](const auto& info) { return std::string(info.param.label); });

// A pane running nightjob on a typical game, by default with no limit.fil;
// `redirections` apply to it.
class PaneRun {
 public:
  explicit PaneRun(const std::string& redirections, int rows = 25, bool withLimit = false) {
    populateGame(dir_, GameKind::Typical);
    if (!withLimit) std::filesystem::remove(dir_ / "limit.fil");
    std::string command = "cd " + shellQuote(dir_.path().string()) + " && clear && env -u COMSPEC LANG=C.UTF-8 " +
                          shellQuote(NIGHTJOB_BINARY) + " " + redirections + "; echo $? > " +
                          shellQuote((pane_ / "status").string()) + "; exec sleep 600";
    screen_ = std::make_unique<TmuxScreen>(command, rows);
  }

  TmuxScreen& screen() { return *screen_; }
  const TempDir& pane() const { return pane_; }
  bool shows(const std::string& text) {
    return TmuxScreen::waitUntil([&] {
      for (const std::string& row : screen_->rows())
        if (row.find(text) != std::string::npos) return true;
      return false;
    });
  }
  bool ended() {
    bool done = TmuxScreen::waitUntil([&] { return pane_.exists("status") && !pane_.read("status").empty(); });
    if (!done)
      for (const std::string& row : screen_->rows()) ADD_FAILURE() << "not ended; the screen shows: " << row;
    return done;
  }

 private:
  TempDir dir_;
  TempDir pane_;
  std::unique_ptr<TmuxScreen> screen_;
};

TEST(FailureLineOnATerminal, IsWrittenBeforeTheKeyPromptWhenStandardErrorGoesElsewhere) {
  TempDir errors;
  PaneRun run("2>" + shellQuote((errors / "err").string()));
  ASSERT_TRUE(run.shows("Hit any key to return to system"));
  // The prompt waits for the key: the line was written before it.
  EXPECT_EQ(errors.read("err"), "nightjob: limit.fil: No such file or directory\n");
  // Keys typed before the wait are discarded: a key goes on being typed.
  ASSERT_TRUE(TmuxScreen::waitUntil([&] {
    run.screen().type("x");
    return run.pane().exists("status") && !run.pane().read("status").empty();
  }));
  EXPECT_EQ(run.pane().read("status"), "1\n");
}

TEST(FailureLineOnATerminal, IsNotWrittenOnTheScreensOwnTerminal) {
  PaneRun run("</dev/null");
  ASSERT_TRUE(run.ended());
  bool reported = false;
  for (const std::string& row : run.screen().rows()) {
    reported = reported || row.starts_with("File not found in module NIGHTJOB at address ");
    EXPECT_EQ(row.find("nightjob:"), std::string::npos) << row;
  }
  EXPECT_TRUE(reported);
}

TEST(FailureLineOnATerminal, NamesTheTerminalTooSmallForTheRemovalLines) {
  TempDir errors;
  PaneRun run("</dev/null 2>" + shellQuote((errors / "err").string()), 20, true);
  ASSERT_TRUE(run.ended());
  EXPECT_TRUE(run.shows("Illegal function call in module NIGHTJOB at address "));
  EXPECT_EQ(errors.read("err"), "nightjob: terminal: 20 rows; removal lines need 22\n");
}

}  // namespace
}  // namespace nightjob::testing
