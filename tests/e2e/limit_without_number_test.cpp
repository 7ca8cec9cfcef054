// A limit.fil whose first item holds no digit would read as 0, and a limit
// of 0 frees every player not on today: the run stops before the roster is
// opened, with "Type mismatch" and the item as read. Any item with a digit
// takes effect as before; --list fails the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

struct LimitItem {
  const char* label;
  std::string file;    // limit.fil
  const char* shown;   // the item as the stderr line shows it; none for a number
  int removed = 0;     // of the four players, when the limit is a number
  const char* listed;  // the limit as --list gives it
};

const LimitItem kLimitItems[] = {
    {"Word", "thirty\r\n", "thirty"},
    {"WordInACommaList", "thirty,30\r\n", "thirty"},
    {"EmptyFirstLine", "\r\n30\r\n", ""},
    {"BlanksThenLineEnd", "   \r\n30\r\n", ""},
    {"LoneMinus", "-\r\n", "-"},
    {"LonePoint", ".\r\n", "."},
    {"LonePlus", "+\r\n", "+"},
    {"HexadecimalMarkWithoutDigits", "&H\r\n", "&H"},
    {"LongWordCutTo40Bytes", std::string(60, 'x') + "\r\n", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    {"ControlsAndBackslashEscaped", "t\x1b\\\"y\r\n", "t\\x1B\\\\\"y"},
    {"Thirty", "30\r\n", nullptr, 1, "30"},
    {"Zero", "0\r\n", nullptr, 3, "0"},
    {"MinusFive", "-5\r\n", nullptr, 4, "-5"},
    {"ThreeAndALetterO", "3O\r\n", nullptr, 2, "3"},
    {"LeadingBlankAndAWord", " 30 days\r\n", nullptr, 1, "30"},
    {"HexadecimalDigits", "&H1E\r\n", nullptr, 1, "30"},
};

void PrintTo(const LimitItem& item, std::ostream* out) { *out << item.label; }

// Four players 0, 2, 10 and 40 days away, each with a player file.
void prepare(const TempDir& game, const std::string& limit) {
  populateGame(game, {.limit = "",
                      .daily = dailyFile("02-18-1996", "7", "12", "55", "81"),
                      .roster = roster({rosterRecord("Today", "02-19-1996"), rosterRecord("Two", "02-17-1996"),
                                        rosterRecord("Ten", "02-09-1996"), rosterRecord("Forty", "01-10-1996")}),
                      .backup = "an older backup",
                      .playerFiles = {"1.plr", "2.plr", "3.plr", "4.plr"}});
  game.write("limit.fil", limit);
}

class LimitFile : public ::testing::TestWithParam<LimitItem> {};

TEST_P(LimitFile, WithoutADigitStopsBeforeTheRosterElseTakesEffect) {
  const LimitItem& c = GetParam();
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "real run");
    TempDir game;
    prepare(game, c.file);
    const Snapshot before = snapshotOf(game);
    RunOptions options = gameRunOptions();
    if (dry) options.arguments = {"-n"};
    RunResult result = runNightjob(game.path(), options);
    std::string rest = parseReroll(result.out).rest;
    Snapshot after = snapshotOf(game);
    if (c.shown != nullptr) {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.err, std::string("nightjob: limit.fil: its first line holds no number (\"") + c.shown +
                                "\"); a limit of 0 would free every player\n");
      EXPECT_EQ(maskAddresses(rest), maskedReport("Type mismatch"));
      // Only the backup was made, before the limit was read.
      Snapshot expected = before;
      if (!dry) expected["user.bak"] = before.at("user.maz");
      EXPECT_EQ(after, expected);
    } else {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), c.removed * (dry ? 2 : 1) + (dry ? 1 : 0)) << rest;
      if (!dry) {
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const auto& f) { return f.first.ends_with(".plr"); }),
                  4 - c.removed);
      }
    }
  }
}

TEST_P(LimitFile, ListFailsTheSameWayOnStandardError) {
  const LimitItem& c = GetParam();
  TempDir game;
  prepare(game, c.file);
  const Snapshot before = snapshotOf(game);
  RunOptions options = gameRunOptions();
  options.arguments = {"--list"};
  RunResult result = runNightjob(game.path(), options);
  EXPECT_EQ(snapshotOf(game), before);
  if (c.shown != nullptr) {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("nightjob: limit.fil: its first line holds no number (\"") + c.shown +
                              "\"); a limit of 0 would free every player\n");
  } else {
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("limit: " + std::string(c.listed) +
                                     ", removed by the next run: " + std::to_string(c.removed) + "\n"))
        << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Items, LimitFile, ::testing::ValuesIn(kLimitItems),
                         [](const auto& info) { return std::string(info.param.label); });

// An empty file has no first item at all: still "Input past end of file".
TEST(LimitFile, EmptyIsStillInputPastEndOfFile) {
  TempDir game;
  prepare(game, "");
  RunResult result = runNightjob(game.path(), gameRunOptions());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "nightjob: limit.fil: no number before the end of the file\n");
  EXPECT_EQ(maskAddresses(parseReroll(result.out).rest), maskedReport("Input past end of file"));
}

}  // namespace
}  // namespace nightjob::testing
