// The lines on standard error for the operator: the one that names what
// failed in the system's terms, after the report and before the key prompt,
// and the one that says a backup was kept. On the terminal the screen is
// drawn on, both wait until the terminal has been put back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

// One way to spoil a game directory and the two texts that must result. The parameterized test
// below runs the binary once per row: `breakIt` changes a freshly populated directory, then
// `report` is looked for at the end of standard output and `line` is compared with standard error.
struct BrokenGame {
  const char* label;
  // Breaks a typical game directory; may add to the run's environment.
  std::function<void(const TempDir& dir, RunOptions& options)> breakIt;
  const char* report;  // the failure text of the report on standard output
  // Compared whole, so it carries its newline, and one further byte on standard error fails the
  // row.
  const char* line;    // all of standard error
};

// The assertion returns from this helper alone, so after a failed chmod the calling row still goes
// on to its run.
void makeReadOnly(const TempDir& dir, const char* name) { ASSERT_EQ(::chmod((dir / name).c_str(), 0444), 0); }

// A shell for COMSPEC that first runs `before`, then the command.
const BrokenGame kBrokenGames[] = {
    {"NoLimitFile", [](const TempDir& dir, RunOptions&) { std::filesystem::remove(dir / "limit.fil"); },
     "File not found", "nightjob: limit.fil: No such file or directory\n"},
    {"EmptyLimitFileStoredInCapitals",
     [](const TempDir& dir, RunOptions&) {
       // The lower-case file has to go, or on a case-sensitive file system both names would exist;
       // the expected line shows the name as stored.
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
       // Comes first because no directory can be created while a file holds the name.
       std::filesystem::remove(dir / "limit.fil");
       std::filesystem::create_directory(dir / "limit.fil");
     },
     "Path/File access error", "nightjob: limit.fil: not a regular file but a directory\n"},
    {"ReadOnlyDailyFile", [](const TempDir& dir, RunOptions&) { makeReadOnly(dir, "daily2.fil"); },
     "Path/File access error", "nightjob: daily2.fil: read-only\n"},
    {"ReadOnlyPlayerFileWithAControlByte",
     [](const TempDir& dir, RunOptions&) {
       // The name holds an ESC byte and a backslash, which the expected line shows as \x1B and a
       // doubled backslash. The file is written before it is made read-only, since chmod needs it
       // to exist.
       dir.write("3_\x1b\\.maz", "player file");
       makeReadOnly(dir, "3_\x1b\\.maz");
     },
     "Path/File access error", "nightjob: 3_\\x1B\\\\.maz: read-only\n"},
    {"ShellCannotBeStarted",
     [](const TempDir&, RunOptions& options) { options.environment["COMSPEC"] = "/nonexistent/shell"; },
     "Illegal function call", "nightjob: COMSPEC: No such file or directory\n"},
    {"LimitHoldsNoNumber", [](const TempDir& dir, RunOptions&) { dir.write("limit.fil", "thirty\r\n"); },
     "Type mismatch",
     "nightjob: limit.fil: its first line holds no number (\"thirty\"); a limit of 0 would free every player\n"},
    {"RosterLostBesideItsBackup", [](const TempDir& dir, RunOptions&) { std::filesystem::remove(dir / "user.maz"); },
     "File not found",
     "nightjob: user.maz: missing, while user.bak holds the last backup; restore it (cp user.bak user.maz) or remove "
     "user.bak to start an empty roster\n"},
    {"DailyFileGoneBeforeItsRewrite",
     [](const TempDir& dir, RunOptions& options) { useShell(dir, ".shell", "rm daily2.fil", options); },
     "File not found", "nightjob: daily2.fil: no file to delete\n"},
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const BrokenGame& game, std::ostream* out) { *out << game.label; }

class FailureLine : public ::testing::TestWithParam<BrokenGame> {};

TEST_P(FailureLine, FollowsTheUnchangedReportOnStandardError) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  RunOptions options = gameRunOptions();
  // Comes after the directory and the options are both set up, because a row may change either of
  // them.
  GetParam().breakIt(dir, options);

  RunResult result = runNightjob(dir.path(), options);
  EXPECT_EQ(result.exitStatus, 1);
  // Only the end is compared, as the output ahead of the report is not what this test checks;
  // addresses are masked on both sides.
  EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport(GetParam().report))) << result.out;
  EXPECT_EQ(result.err, GetParam().line);
}

// The labels become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(BrokenGames, FailureLine, ::testing::ValuesIn(kBrokenGames),
                         [](const auto& info) { return std::string(info.param.label); });

// A pane running nightjob on a typical game, changed by `prepare`;
// `redirections` apply to it.
class PaneRun {
 public:
  PaneRun(const std::function<void(const TempDir& dir)>& prepare, const std::string& redirections, int rows = 25,
          int columns = 80) {
    populateGame(dir_, GameKind::Typical);
    prepare(dir_);
    // The script records its own process id and then uses exec, through env, so nightjob keeps
    // that id and the pid file names the run itself. COMSPEC is removed so that a value inherited
    // from the caller cannot change the run.
    pane_.write("run.sh", "cd " + shellQuote(dir_.path().string()) + "\necho $$ > " +
                              shellQuote((pane_ / "pid").string()) + "\nexec env -u COMSPEC LANG=C.UTF-8 " +
                              shellQuote(NIGHTJOB_BINARY) + " " + redirections + "\n");
    // The script runs as a child, which leaves the outer shell to write the exit status
    // afterwards. The sleep then keeps the pane open, so the final screen and cursor can still be
    // read.
    std::string command = "clear && sh " + shellQuote((pane_ / "run.sh").string()) + "; echo $? > " +
                          shellQuote((pane_ / "status").string()) + "; exec sleep 600";
    // Created last, since its command needs run.sh and the changed game directory in place.
    screen_ = std::make_unique<TmuxScreen>(command, rows, columns);
  }

  TmuxScreen& screen() { return *screen_; }
  const TempDir& pane() const { return pane_; }
  bool shows(const std::string& text) {
    // The rows are read afresh on each try. Text that wraps onto a second row is not found.
    return TmuxScreen::waitUntil([&] {
      for (const std::string& row : screen_->rows())
        if (row.find(text) != std::string::npos) return true;
      return false;
    });
  }
  bool ended() {
    // Existence alone is not enough: the shell creates the file for the redirection before echo
    // writes the status into it.
    bool done = TmuxScreen::waitUntil([&] { return pane_.exists("status") && !pane_.read("status").empty(); });
    if (!done)
      for (const std::string& row : screen_->rows()) ADD_FAILURE() << "not ended; the screen shows: " << row;
    return done;
  }
  // Whether the run comes to wait in a read of standard input: a key typed
  // then is the one it reads.
  bool waitsForAKey() {
    // The same check for content matters here because std::stoi throws on an empty string.
    if (!TmuxScreen::waitUntil([&] { return pane_.exists("pid") && !pane_.read("pid").empty(); })) return false;
    std::string syscall = "/proc/" + std::to_string(std::stoi(pane_.read("pid"))) + "/syscall";
    return TmuxScreen::waitUntil([&] {
      // Opened anew on each try to get the current state. A blocked process shows the call's
      // number and then its arguments in hex; a running one shows the word "running", which does
      // not match.
      std::ifstream in(syscall);
      std::string number, descriptor;
      in >> number >> descriptor;
      // Call number 0 is read on x86-64, and the first argument 0x0 is descriptor 0, standard
      // input.
      return number == "0" && descriptor == "0x0";
    });
  }
  // The row's index (from 0) of the first row that starts with `text`.
  std::size_t rowStarting(const std::string& text) {
    std::vector<std::string> rows = screen_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].starts_with(text)) return i;
    ADD_FAILURE() << "no row starts with " << text;
    // One past the last index, so a caller must check the result before using it as an index into
    // the rows.
    return rows.size();
  }

 private:
  TempDir dir_;
  // Kept apart from the game directory, so the script, pid and status files never appear among the
  // game's files.
  TempDir pane_;
  // Declared last and so destroyed first: the screen goes before the directories its pane uses.
  std::unique_ptr<TmuxScreen> screen_;
};

void withoutLimit(const TempDir& dir) { std::filesystem::remove(dir / "limit.fil"); }
// Without a newline, to equal a screen row; the test that reads a redirected file adds one.
constexpr const char* kNoLimitLine = "nightjob: limit.fil: No such file or directory";

// Looks once, without waiting, so a false result means something only after the caller has waited
// for the run to reach a known point.
bool anyRowNames(TmuxScreen& screen) {
  for (const std::string& row : screen.rows())
    if (row.find("nightjob:") != std::string::npos) return true;
  return false;
}

TEST(FailureLineOnATerminal, IsWrittenBeforeTheKeyPromptWhenStandardErrorGoesElsewhere) {
  TempDir errors;
  PaneRun run(withoutLimit, "2>" + shellQuote((errors / "err").string()));
  ASSERT_TRUE(run.shows("Hit any key to return to system"));
  // The prompt waits for the key: the line was written before it.
  EXPECT_EQ(errors.read("err"), std::string(kNoLimitLine) + "\n");
  // Keys typed before the wait are discarded: a key goes on being typed.
  ASSERT_TRUE(TmuxScreen::waitUntil([&] {
    // Typed again on each try, until the status file shows that one key was taken.
    run.screen().type("x");
    return run.pane().exists("status") && !run.pane().read("status").empty();
  }));
  EXPECT_EQ(run.pane().read("status"), "1\n");
}

TEST(FailureLineOnATerminal, ComesOnTheScreensOwnTerminalOnceTheKeyIsTypedAndTheTerminalPutBack) {
  PaneRun run(withoutLimit, "");
  // Waiting for the prompt's text would be too early, since a key typed before the read starts is
  // discarded.
  ASSERT_TRUE(run.waitsForAKey());
  // The screen shows the report and the prompt alone while the key is awaited.
  EXPECT_FALSE(anyRowNames(run.screen()));
  run.screen().type("q");
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.pane().read("status"), "1\n");
  std::size_t prompt = run.rowStarting("Hit any key to return to system");
  // `prompt` counts from 0 and screen rows from 1. With the prompt at index 5, it stands on row 6,
  // the line must be on row 7 and the cursor at row 8, column 1.
  EXPECT_EQ(run.screen().row(static_cast<int>(prompt) + 2), kNoLimitLine);
  EXPECT_EQ(run.screen().cursor(), std::make_pair(static_cast<int>(prompt) + 3, 1));
  // tmux gives 1 here while the cursor is visible, so a run that left it hidden would fail.
  EXPECT_EQ(run.screen().format("#{cursor_flag}"), "1");
}

TEST(FailureLineOnATerminal, FollowsTheReportOnTheScreensOwnTerminalWithoutAKeyboard) {
  // With no keyboard to read from, the run must end without a key being typed.
  PaneRun run(withoutLimit, "</dev/null");
  ASSERT_TRUE(run.ended());
  std::size_t report = run.rowStarting("File not found in module NIGHTJOB at address ");
  EXPECT_EQ(run.screen().row(static_cast<int>(report) + 2), kNoLimitLine);
  EXPECT_EQ(run.screen().cursor(), std::make_pair(static_cast<int>(report) + 3, 1));
}

TEST(FailureLineOnATerminal, NamesTheTerminalTooSmallForTheRemovalLines) {
  TempDir errors;
  // The game is left as populated; the 20 rows alone, fewer than the 22 needed, cause the failure.
  PaneRun run([](const TempDir&) {}, "</dev/null 2>" + shellQuote((errors / "err").string()), 20);
  ASSERT_TRUE(run.ended());
  EXPECT_TRUE(run.shows("Illegal function call in module NIGHTJOB at address "));
  EXPECT_EQ(errors.read("err"), "nightjob: terminal: 20 rows; removal lines need 22\n");
}

// A run stopped by a clock behind the last run: its line is wider than 80
// columns, so the panes are wider. The panes run on the real clock.
constexpr int kWide = 140;
// The line is split around today's date, which varies because the run uses the real clock. The two
// parts take 67 and 50 columns, so with the date between them the line still fits in 140.
constexpr const char* kBehindStart = "nightjob: daily2.fil: the last run was on 12-31-9998, after today (";
constexpr const char* kBehindEnd = "); is the clock right? If it is, remove daily2.fil";

// The year 9998 keeps the date ahead of the real clock. The lines end in CR LF because LF alone
// would bring the failure about line ends instead.
void lastRunFarAhead(const TempDir& dir) { dir.write("daily2.fil", "12-31-9998\r\n 7 \r\n 12 \r\n 55 \r\n 81 \r\n"); }

// Both ends must be on the same row, so a line wrapped by a narrow pane does not match.
bool namesTheClockBehind(const std::string& row) { return row.starts_with(kBehindStart) && row.ends_with(kBehindEnd); }

TEST(ClockBehindLineOnATerminal, ComesOnceTheTerminalIsPutBackWithNoPrompt) {
  PaneRun run(lastRunFarAhead, "", 25, kWide);
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.pane().read("status"), "1\n");
  std::vector<std::string> rows = run.screen().rows();
  std::size_t line = run.rowStarting("nightjob:");
  // Stops the test before `rows[line]` is read out of range when no row was found.
  ASSERT_LT(line, rows.size());
  EXPECT_TRUE(namesTheClockBehind(rows[line])) << rows[line];
  for (const std::string& row : rows) {
    EXPECT_EQ(row.find("Hit any key"), std::string::npos);
    EXPECT_FALSE(row.starts_with("old merchant:")) << "the re-roll report came";
  }
  // Index `line` is screen row `line` + 1, so the cursor must be at the start of the row right
  // below it.
  EXPECT_EQ(run.screen().cursor(), std::make_pair(static_cast<int>(line) + 2, 1));
}

TEST(ClockBehindLineOnATerminal, GoesStraightToAStandardErrorOfItsOwn) {
  TempDir errors;
  PaneRun run(lastRunFarAhead, "2>" + shellQuote((errors / "err").string()), 25, kWide);
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.pane().read("status"), "1\n");
  std::string err = errors.read("err");
  // Asserted first, so that there is a newline for the next check to cut off.
  ASSERT_TRUE(err.ends_with("\n"));
  EXPECT_TRUE(namesTheClockBehind(err.substr(0, err.size() - 1))) << err;
  // Nothing may reach the screen as well when standard error goes to a file.
  EXPECT_FALSE(anyRowNames(run.screen()));
}

}  // namespace
}  // namespace nightjob::testing
