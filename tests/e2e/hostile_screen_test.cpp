// Roster names and last-on dates that hold terminal control sequences,
// other control bytes and high bytes, shown by the built binary on a real
// terminal (tmux): every byte is drawn as its code page 437 glyph in one
// cell, and nothing of the data changes the terminal: no clearing, no
// title, no alternate screen, no character set, no modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faketime_memory.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

struct Hostile {
  std::string name;    // 20 bytes
  std::string lastOn;  // 10 bytes whose year reads below 1993: too old
  std::string shown;   // the removal line as the screen shows it, in UTF-8
};

std::vector<Hostile> hostileRecords() {
  return {
      {std::string("\x1b]2;owned\x1b\\\x1b[?1049h\x0e", 20), std::string("\x1b[5n\0\x01\xff\x9c\x1b)", 10),
       "Removed: \u2190]2;owned\u2190\\\u2190[?1049h\u266b last on:\u2190[5n \u263a\u00a0\u00a3\u2190) # days: "
       "728587"},
      {std::string("\x1b"
                   "c\x1b[2J\x1b[?25l\x90q\x9d"
                   "0;x\x18\x1a",
                   20),
       std::string("\x0f\x1b(0\x1b#8\x1bZ\xc9", 10),
       "Removed: \u2190c\u2190[2J\u2190[?25l\u00c9q\u00a50;x\u2191\u2192 last on:\u263c\u2190(0\u2190#8"
       "\u2190Z\u2554 # days: 725667"},
  };
}

TEST(HostileScreen, RosterBytesAreGlyphsAndNeverControlTheTerminal) {
  for (const Hostile& hostile : hostileRecords()) {
    SCOPED_TRACE(hostile.shown);
    ASSERT_EQ(hostile.name.size(), 20u);
    ASSERT_EQ(hostile.lastOn.size(), 10u);
    TempDir dir;
    dir.write("daily2.fil", "02-18-1996\r\n 7 \r\n 12 \r\n 55 \r\n 81 \r\n");
    dir.write("limit.fil", "30\r\n");
    std::string roster = hostile.name + hostile.lastOn;
    for (int slot = 2; slot <= 50; ++slot) roster += std::string("None                02-01-1996");
    dir.write("user.maz", roster);

    std::string run = std::string("env LANG=C.UTF-8 LC_ALL= TZ=UTC0 LD_PRELOAD=") + NIGHTJOB_FAKETIME_LIB +
                      " FAKETIME='" + kGameDay + "' " + faketimeSharedAssignment() + " " + NIGHTJOB_BINARY;
    std::string pane = "cd " + shellQuote(dir.path().string()) + "; stty sane; printf '\\033]2;before\\033\\\\'; " +
                       "clear; echo top; " + run + "; echo $? > status.new; echo 'after lqx'; " +
                       "mv status.new status; exec sleep 600";
    TmuxScreen screen(pane);
    bool ended = TmuxScreen::waitUntil([&] { return dir.exists("status"); });
    if (!ended) {
      for (const std::string& row : screen.rows()) ADD_FAILURE() << "not ended; the screen shows: " << row;
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(dir.read("status"), "0\n");

    std::vector<std::string> rows = screen.rows();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "top");  // nothing cleared the screen
    EXPECT_EQ(rows[1].rfind("old merchant: 81", 0), 0u) << rows[1];
    EXPECT_EQ(rows[21], hostile.shown);
    // The shell's line after the run is drawn in the normal character set.
    EXPECT_EQ(rows[22], "after lqx");
    EXPECT_EQ(screen.format("#{pane_title}"), "before");
    EXPECT_EQ(screen.format("#{alternate_on}"), "0");
    EXPECT_EQ(screen.format("#{cursor_flag} #{insert_flag} #{origin_flag} #{wrap_flag}"), "1 0 0 1");
    EXPECT_EQ(screen.format("#{keypad_flag} #{keypad_cursor_flag} #{mouse_any_flag}"), "0 0 0");
    EXPECT_EQ(screen.format("#{scroll_region_upper} #{scroll_region_lower}"), "0 24");
  }
}

}  // namespace
}  // namespace nightjob::testing
