// A dry run on a real terminal: the built binary in a tmux pane of 25 rows
// by 80 columns, its screen read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "data_files.h"
#include "faketime_memory.h"
#include "game_directory.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

TEST(DryRunScreen, ShowsTheRunsLinesWithTheListingsAndChangesNothing) {
  TempDir dir;
  dir.write("limit.fil", "365\r\n");
  dir.write("user.maz", roster({rosterRecord("Gandalf", "01-01-1993"), rosterRecord("Rogue", "01-15-1995")}));
  for (const char* name : {"1_1.maz", "1_2.maz", "1.plr"}) dir.write(name, name);
  TempDir pane;

  std::string command = "cd " + shellQuote(dir.path().string()) +
                        " && clear && env LD_PRELOAD=" + shellQuote(NIGHTJOB_FAKETIME_LIB) + " FAKETIME='" + kGameDay +
                        "' FAKETIME_DONT_FAKE_MONOTONIC=1 " + faketimeSharedAssignment() + " LANG=C.UTF-8 " +
                        shellQuote(NIGHTJOB_BINARY) + " --dry-run; echo $? > " +
                        shellQuote((pane / "status").string()) + "; exec sleep 600";
  TmuxScreen screen(command);
  if (!TmuxScreen::waitUntil([&] { return pane.exists("status") && !pane.read("status").empty(); })) {
    for (const std::string& row : screen.rows()) ADD_FAILURE() << "not ended; the screen shows: " << row;
    return;
  }
  EXPECT_EQ(pane.read("status"), "0\n");

  std::vector<std::string> rows = screen.rows();
  ASSERT_EQ(rows.size(), 25u);
  // The last line's line end scrolls the text area by one row: the re-roll
  // began at row 1, and every removal line was written at row 22 over the
  // one before, with its listing below it (the shorter listing covering the
  // longer one), and the last line below that.
  EXPECT_TRUE(rows[0].starts_with("new mer: ")) << rows[0];
  EXPECT_EQ(rows[1], "old well: 7");
  EXPECT_EQ(rows[20], "Removed: " + rosterName("Rogue") + " last on:01-15-1995 # days: 398");
  EXPECT_EQ(rows[21], "  would delete: no player files");
  EXPECT_EQ(rows[22], "Dry run: nothing was changed.");
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(dir.listing(), "1.plr\n1_1.maz\n1_2.maz\nlimit.fil\nuser.maz\n");
}

}  // namespace
}  // namespace nightjob::testing
