// The console on a real terminal: the console driver runs in a tmux pane
// and the pane's cells, cursor and settings are read back.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

// `before` goes into the pane's shell as it stands, so it may hold several commands; each op is
// quoted and reaches the driver as one argument.
struct Launch {
  std::string before;            // shell commands that prepare the screen
  std::vector<std::string> ops;  // the driver's operations
  std::string locale = "C.UTF-8";
  bool inputRedirected = false;
};

// One driver run in a pane; the pane keeps its screen after the driver ends.
class ScreenRun {
 public:
  explicit ScreenRun(const Launch& launch) {
    // The script writes its own process id and then replaces itself by env and the driver, so the
    // id in the file is the driver's. An empty LC_ALL or LC_CTYPE counts as unset, which leaves
    // the locale to LANG.
    std::string driver = "exec env LANG=" + launch.locale + " LC_ALL= LC_CTYPE= " + NIGHTJOB_CONSOLE_DRIVER;
    for (const std::string& op : launch.ops) driver += " " + shellQuote(op);
    dir_.write("driver.sh", "echo $$ > pid\n" + driver + "\n");
    // `status` appears by a rename after `stty` is complete, so once it exists both can be read
    // whole. The sleep keeps the pane alive, and its screen readable.
    std::string pane = "cd " + shellQuote(dir_.path().string()) + "; stty sane; " + launch.before + "\nsh driver.sh" +
                       (launch.inputRedirected ? " </dev/null" : "") +
                       "; echo $? > status.new; stty -a > stty; mv status.new status; exec sleep 600";
    screen_ = std::make_unique<TmuxScreen>(pane);
  }

  TmuxScreen& screen() { return *screen_; }
  // Waits for the run's end; when the wait gives up, each row of the screen becomes a failure
  // message. Call it before status() and settings(), whose files the pane writes only at the end.
  bool finished() {
    bool ended = TmuxScreen::waitUntil([&] { return dir_.exists("status"); });
    if (!ended)
      for (const std::string& row : screen_->rows()) ADD_FAILURE() << "not ended; the screen shows: " << row;
    return ended;
  }
  // Looks once without waiting, to check that the driver is still held at a prompt.
  bool ended() { return dir_.exists("status"); }
  int status() { return std::stoi(dir_.read("status")); }
  std::string settings() { return dir_.read("stty"); }
  std::string file(const std::string& name) { return dir_.read(name); }
  pid_t pid() {
    // The shell creates the file before echo fills it, so an empty one is waited out too;
    // std::stoi would throw on it.
    TmuxScreen::waitUntil([&] { return dir_.exists("pid") && !dir_.read("pid").empty(); });
    return std::stoi(dir_.read("pid"));
  }
  // Whether the driver comes to wait in a read of standard input.
  bool readsAKey() {
    // For a blocked process Linux gives the system call's number here, then its arguments in hex:
    // "0 0x0" is read (0 on x86-64) on descriptor 0. Each try reopens the file for a fresh state.
    std::string syscall = "/proc/" + std::to_string(pid()) + "/syscall";
    return TmuxScreen::waitUntil([&] {
      std::ifstream in(syscall);
      std::string number, descriptor;
      in >> number >> descriptor;
      return number == "0" && descriptor == "0x0";
    });
  }
  // Searches row by row, so text that wraps at the right edge is not found.
  bool shows(const std::string& text) {
    return TmuxScreen::waitUntil([&] {
      for (const std::string& row : screen_->rows())
        if (row.find(text) != std::string::npos) return true;
      return false;
    });
  }

 private:
  // Declared before screen_ and so destroyed after it: the directory outlives the TmuxScreen whose
  // pane works in it.
  TempDir dir_;
  std::unique_ptr<TmuxScreen> screen_;
};

// Echo and line editing on, as a shell expects its terminal.
void expectSettingsAsFound(const std::string& stty) {
  // stty marks a switched-off flag with a minus sign. The name must stand between white space or
  // the text's ends, so neither "-echo" nor "echoe" passes for "echo".
  for (const char* flag : {"echo", "icanon", "isig"})
    EXPECT_TRUE(std::regex_search(stty, std::regex(std::string("(^|\\s)") + flag + "(\\s|$)"))) << flag << "\n" << stty;
}

void expectTerminalPutBack(ScreenRun& run) {
  EXPECT_EQ(run.screen().format("#{cursor_flag}"), "1");
  // tmux counts the region's rows from 0, so "0 24" is the whole 25-row screen, with the last row
  // no longer kept out of scrolling.
  EXPECT_EQ(run.screen().format("#{scroll_region_upper} #{scroll_region_lower}"), "0 24");
  expectSettingsAsFound(run.settings());
}

TEST(Screen, OutputStartsWhereTheCursorStood) {
  ScreenRun run({.before = "printf '\\033[10;5H'", .ops = {"t:old merchant:", "n:42"}});
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.status(), 0);
  // Column 5 leaves four blanks before the text. The number brings its own leading blank and ends
  // the line, hence the cursor at row 11, column 1.
  EXPECT_EQ(run.screen().row(10), "    old merchant: 42");
  EXPECT_EQ(run.screen().cursor(), std::make_pair(11, 1));
  expectTerminalPutBack(run);
}

TEST(Screen, AStartOnTheLastRowScrollsTheTextAreaOnce) {
  ScreenRun run({.before = "printf 'one\\ntwo\\n\\033[25;1H'", .ops = {"t:first"}});
  ASSERT_TRUE(run.finished());
  std::vector<std::string> rows = run.screen().rows();
  ASSERT_EQ(rows.size(), 25u);
  // The vector counts from 0, row() and cursor() from 1. One scroll drops "one" and lifts "two" to
  // the top; "first" lands on row 24, not 25, with the cursor behind its five letters.
  EXPECT_EQ(rows[0], "two");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[23], "first");
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(run.screen().cursor(), std::make_pair(24, 6));
}

TEST(Screen, TheLastRowNeverScrolls) {
  Launch launch{.before = "printf '\\033[25;1Hbottom\\033[5;1H'"};
  for (int line = 1; line <= 30; ++line) launch.ops.push_back("l:line " + std::to_string(line));
  ScreenRun run(launch);
  ASSERT_TRUE(run.finished());
  std::vector<std::string> rows = run.screen().rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "line 8");
  EXPECT_EQ(rows[22], "line 30");
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "bottom");
  EXPECT_EQ(run.screen().cursor(), std::make_pair(24, 1));
  expectTerminalPutBack(run);
}

TEST(Screen, PlacementOverwritesAndLeavesALongerLinesTail) {
  ScreenRun run(
      {.ops = {"l:old merchant: 42", "p:22,1", "l:Removed Longname # days: 120", "p:22,1", "l:Removed Bo # days: 9"}});
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.screen().row(1), "old merchant: 42");
  // The new line has 20 characters and the old one 28, so the old columns 21 to 28, "ays: 120",
  // stay.
  EXPECT_EQ(run.screen().row(22), "Removed Bo # days: 9ays: 120");
  EXPECT_EQ(run.screen().row(23), "");
  EXPECT_EQ(run.screen().cursor(), std::make_pair(23, 1));
}

TEST(Screen, LongPiecesAndTheLastColumn) {
  ScreenRun run({.before = "printf '\\033[3;75H'", .ops = {"t:abcdef", "t:g", "e", "t:" + std::string(85, 'x')}});
  ASSERT_TRUE(run.finished());
  // Six letters from column 75 end exactly in column 80. The next piece goes on at row 4 without a
  // blank row between, and the 85 x's split into 80 and 5.
  EXPECT_EQ(run.screen().row(3), std::string(74, ' ') + "abcdef");
  EXPECT_EQ(run.screen().row(4), "g");
  EXPECT_EQ(run.screen().row(5), std::string(80, 'x'));
  EXPECT_EQ(run.screen().row(6), "xxxxx");
}

TEST(Screen, ControlBytesActOnTheScreen) {
  ScreenRun moves(
      {.ops = {"l:keep", "t:ab\\x09c", "e", "t:xyz\\x08\\x08Q", "e", "t:A\\x1f\\x1cB\\x1e\\x1dC", "t:\\x0bH"}});
  ASSERT_TRUE(moves.finished());
  std::vector<std::string> rows = moves.screen().rows();
  // The last op's \x0b sends the cursor home, so H replaces the k of "keep".
  EXPECT_EQ(rows[0], "Heep");
  EXPECT_EQ(rows[1], "ab      c");
  // Backspace rubs out as it moves: otherwise the z would remain and the row would read "xQz".
  EXPECT_EQ(rows[2], "xQ");
  // After A the cursor goes down and right, B lands on row 5, column 3, then up and left puts C on
  // row 4, column 3.
  EXPECT_EQ(rows[3], "A C");
  EXPECT_EQ(rows[4], "  B");
  EXPECT_EQ(moves.screen().cursor(), std::make_pair(1, 2));

  // A form feed clears the text area only.
  ScreenRun clear({.before = "printf '\\033[25;1Hbottom\\033[1;1H'", .ops = {"l:one", "l:two", "t:\\x0cZ"}});
  ASSERT_TRUE(clear.finished());
  rows = clear.screen().rows();
  EXPECT_EQ(rows[0], "Z");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[24], "bottom");
}

TEST(Screen, HostileBytesAreGlyphsOneCellEach) {
  struct Case {
    const char* locale;
    const char* shown;
  } cases[] = {{"C.UTF-8", "name\u2190[2J\u00a2 \u263a\u2302Z|"}, {"C", "name?[2J? ??Z|"}};
  for (const Case& c : cases) {
    ScreenRun run({.ops = {"l:keep", "l:name\\x1b[2J\\x9b\\x00\\x01\\x7fZ|"}, .locale = c.locale});
    ASSERT_TRUE(run.finished());
    // Had the escape sequence reached the terminal, it would have cleared this row.
    EXPECT_EQ(run.screen().row(1), "keep") << c.locale;
    EXPECT_EQ(run.screen().row(2), c.shown) << c.locale;
    EXPECT_EQ(run.screen().cursor(), std::make_pair(3, 1)) << c.locale;
  }
}

TEST(Screen, ACommandGetsTheCursorAndTheNormalSettings) {
  ScreenRun run({.ops = {"l:before", "c:stty -a > command-stty; printf 'from shell'", "l:after",
                         "c:printf '\\033[25;1Hlast'", "t:next"}});
  ASSERT_TRUE(run.finished());
  expectSettingsAsFound(run.file("command-stty"));
  std::vector<std::string> rows = run.screen().rows();
  ASSERT_EQ(rows.size(), 25u);
  // The command left the cursor on the last row: a line end scrolled the
  // text area, and the last row kept what the command wrote.
  EXPECT_EQ(rows[0], "from shellafter");
  EXPECT_EQ(rows[23], "next");
  EXPECT_EQ(rows[24], "last");
  expectTerminalPutBack(run);
}

TEST(Screen, TheReportAndTheKeyPromptWaitForAKey) {
  ScreenRun run({.ops = {"l:working", "k:3", "f"}});
  ASSERT_TRUE(run.shows("working"));
  run.screen().type("abc");  // typed before the prompt: discarded
  ASSERT_TRUE(run.shows("Hit any key to return to system"));
  // The key may be typed only once the driver waits in its read; sent earlier, it could be
  // discarded with "abc". A leftover "abc" would have ended that read at once.
  ASSERT_TRUE(run.readsAKey());
  EXPECT_FALSE(run.ended());
  run.screen().type("q");
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.status(), 1);
  std::vector<std::string> rows = run.screen().rows();
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[0], "working");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(maskAddresses(rows[2]), "File not found in module NIGHTJOB at address hhhh:hhhh");
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "Hit any key to return to system");
  // Standard error is this terminal: its line comes once the key is typed.
  EXPECT_EQ(rows[5], "nightjob: NIGHTJOB: File not found");
  EXPECT_EQ(rows[6], "");
  EXPECT_EQ(run.screen().cursor(), std::make_pair(7, 1));
  expectTerminalPutBack(run);
}

TEST(Screen, NoPromptWithStandardInputRedirected) {
  ScreenRun run({.ops = {"l:working", "f"}, .inputRedirected = true});
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.status(), 1);
  std::vector<std::string> rows = run.screen().rows();
  EXPECT_EQ(maskAddresses(rows[2]), "File not found in module NIGHTJOB at address hhhh:hhhh");
  for (const std::string& row : rows) EXPECT_EQ(row.find("Hit any key"), std::string::npos);
  // Without the prompt and the blank row before it, the line comes two rows higher than in the run
  // that waits for a key.
  EXPECT_EQ(rows[3], "nightjob: NIGHTJOB: File not found");
  EXPECT_EQ(run.screen().cursor(), std::make_pair(5, 1));
  expectTerminalPutBack(run);
}

TEST(Screen, ATerminatingSignalPutsTheTerminalBack) {
  ScreenRun run({.ops = {"l:working", "t:half", "s"}});
  // "half" on the screen proves that the driver has taken over the terminal before the signal is
  // sent.
  ASSERT_TRUE(run.shows("half"));
  ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
  ASSERT_TRUE(run.finished());
  // The pane's shell reports a child ended by a signal as 128 plus its number, here 128 + 15 =
  // 143.
  EXPECT_EQ(run.status(), 128 + SIGTERM);
  // The shell's notice of the signal lands where the cursor was put back.
  EXPECT_EQ(run.screen().row(2), "halfTerminated");
  expectTerminalPutBack(run);
}

}  // namespace
}  // namespace nightjob::testing
