// A dry run on a real terminal: the built binary in a tmux pane of 25 rows
// by 80 columns, its screen read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "data_files.h"
#include "faketime_memory.h"
#include "game_directory.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

// The dry run in `dir` on kGameDay, in a pane; the screen once it ended.
std::vector<std::string> dryRunScreen(const TempDir& dir, const std::string& locale = "C.UTF-8") {
  TempDir pane;
  std::string command = "cd " + shellQuote(dir.path().string()) +
                        " && clear && env LD_PRELOAD=" + shellQuote(NIGHTJOB_FAKETIME_LIB) + " FAKETIME='" + kGameDay +
                        "' FAKETIME_DONT_FAKE_MONOTONIC=1 " + faketimeSharedAssignment() + " LANG=" + locale + " " +
                        shellQuote(NIGHTJOB_BINARY) + " --dry-run; echo $? > " +
                        shellQuote((pane / "status").string()) + "; exec sleep 600";
  TmuxScreen screen(command);
  if (!TmuxScreen::waitUntil([&] { return pane.exists("status") && !pane.read("status").empty(); })) {
    for (const std::string& row : screen.rows()) ADD_FAILURE() << "not ended; the screen shows: " << row;
    return {};
  }
  EXPECT_EQ(pane.read("status"), "0\n");
  return screen.rows();
}

TEST(DryRunScreen, ShowsEveryRemovalAgainAtTheEndAndChangesNothing) {
  TempDir dir;
  dir.write("limit.fil", "365\r\n");
  dir.write("user.maz", roster({rosterRecord("Gandalf", "01-01-1993"), rosterRecord("Stays", "02-01-1996"),
                                rosterRecord("Rogue", "01-15-1995"), rosterRecord("Bram", "12-31-1992")}));
  for (const char* name : {"1_1.maz", "1_2.maz", "1.plr", "4.plr"}) dir.write(name, name);

  std::vector<std::string> rows = dryRunScreen(dir);
  ASSERT_EQ(rows.size(), 25u);
  const std::string gandalf = "Removed: " + rosterName("Gandalf") + " last on:01-01-1993 # days: 1142";
  const std::string rogue = "Removed: " + rosterName("Rogue") + " last on:01-15-1995 # days: 398";
  const std::string bram = "Removed: " + rosterName("Bram") + " last on:12-31-1992 # days: 1142";
  // Each removal line was written at row 22 over the one before, with its
  // listing below it (a shorter listing padded to cover a longer one); then
  // all three again, each with its listing, and the last line, the text
  // area scrolling up under them.
  const std::vector<std::string> end = {bram,
                                        "  would delete: 4.plr",
                                        gandalf,
                                        "  would delete: 1_2.maz 1_1.maz 1.plr",
                                        rogue,
                                        "  would delete: no player files",
                                        bram,
                                        "  would delete: 4.plr",
                                        "Dry run: nothing was changed."};
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 14, rows.begin() + 23), end);
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(dir.listing(), "1.plr\n1_1.maz\n1_2.maz\n4.plr\nlimit.fil\nuser.maz\n");
}

// Every byte a file name may hold, in two names (a name holds at most 255
// bytes): the listing writes none as a control, but a control as \xHH and
// a backslash as \\, as --list does; a byte from 80 to FF as its glyph in
// a UTF-8 locale, else as \xHH. The rows of the wrapped listing are read
// back as one text.
TEST(DryRunScreen, WritesFileNamesAsTheListingDoes) {
  std::string bytes;
  for (int byte = 1; byte < 0x100; ++byte) {
    if (byte != '/') bytes += static_cast<char>(byte);
  }
  std::string controls;
  for (int byte = 1; byte < 0x20; ++byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    controls += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
  }
  struct Case {
    const char* locale;
    const char* afterTilde;  // how the bytes from 7F on begin
  };
  for (const Case& c : {Case{"C", "\\x7F\\x80\\x81\\x82"}, Case{"C.UTF-8", "\\x7F\xC3\x87\xC3\xBC\xC3\xA9\xC3\xA2"}}) {
    SCOPED_TRACE(c.locale);
    TempDir dir;
    dir.write("limit.fil", "30\r\n");
    dir.write("user.maz", roster({rosterRecord("Gone", "01-01-1995")}));
    dir.write("1_1.maz", "first");
    dir.write("1_" + bytes.substr(0, 120), "one");
    dir.write("1_" + bytes.substr(120), "two");
    std::vector<std::string> rows = dryRunScreen(dir, c.locale);
    ASSERT_EQ(rows.size(), 25u);
    std::string screen;
    std::string text;
    for (const std::string& row : rows) {
      screen += row + "\n";
      text += row;
    }
    EXPECT_NE(text.find("1_" + controls + " !\"#$%&'()*+,-.0123456789:;<=>?@ABC"), std::string::npos) << screen;
    EXPECT_NE(text.find("XYZ[\\\\]^_`abc"), std::string::npos) << screen;
    EXPECT_NE(text.find(std::string("1_z{|}~") + c.afterTilde), std::string::npos) << screen;
    // Nothing moved the cursor or cleared the screen: the last line, below
    // it the cursor's empty row.
    auto last =
        static_cast<std::size_t>(std::find(rows.begin(), rows.end(), "Dry run: nothing was changed.") - rows.begin());
    ASSERT_LT(last + 1, rows.size()) << screen;
    EXPECT_EQ(rows[last + 1], "") << screen;
    EXPECT_EQ(
        std::count(rows.begin(), rows.end(), "Removed: " + rosterName("Gone") + " last on:01-01-1995 # days: 412"), 2)
        << screen;
    EXPECT_TRUE(dir.exists("1_1.maz"));
  }
}

}  // namespace
}  // namespace nightjob::testing
