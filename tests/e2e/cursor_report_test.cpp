// The cursor report when standard output is the terminal opened for writing
// only (nightjob > /dev/tty): the terminal's reply is read from the terminal
// opened anew for reading, and none of it is left for the next program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faketime_memory.h"
#include "game_directory.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

TEST(CursorReport, AWriteOnlyStandardOutputStartsAtTheCursorAndLeavesNoReply) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  TempDir pane;
  // After the run, whatever waits in the terminal's input is read without
  // waiting (no minimum, no time) and kept, made visible.
  std::string command =
      "cd " + shellQuote(dir.path().string()) + " && clear && printf '\\033[10;5H' && env -u COMSPEC " +
      "LD_PRELOAD=" + shellQuote(NIGHTJOB_FAKETIME_LIB) +
      " FAKETIME='1996-02-19 12:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 " + faketimeSharedAssignment() +
      " LANG=C.UTF-8 " + shellQuote(NIGHTJOB_BINARY) + " >/dev/tty; echo $? > " +
      shellQuote((pane / "status.new").string()) + "; stty -icanon -echo min 0 time 0; cat -v > " +
      shellQuote((pane / "left").string()) + "; stty sane; mv " + shellQuote((pane / "status.new").string()) + " " +
      shellQuote((pane / "status").string()) + "; exec sleep 600";
  TmuxScreen screen(command);
  if (!TmuxScreen::waitUntil([&] { return pane.exists("status"); })) {
    for (const std::string& row : screen.rows()) ADD_FAILURE() << "not ended; the screen shows: " << row;
    return;
  }
  EXPECT_EQ(pane.read("status"), "0\n");
  EXPECT_EQ(pane.read("left"), "");
  // The first line began at the cursor, row 10 column 5, not on the last row.
  std::vector<std::string> rows = screen.rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_TRUE(rows[9].starts_with("    old merchant: 81")) << rows[9];
  EXPECT_TRUE(rows[10].starts_with("new mer: ")) << rows[10];
  EXPECT_TRUE(rows[21].starts_with("Removed: ")) << rows[21];
}

}  // namespace
}  // namespace nightjob::testing
