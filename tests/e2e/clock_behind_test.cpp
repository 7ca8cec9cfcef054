// A daily2.fil dated after today says the clock went back since the last
// run: the run stops right after reading the daily state, before the
// re-roll report, with nothing changed; --list says so and lists the
// roster as judged against today. Any other first line is not used.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

struct LastRun {
  const char* label;
  const char* dateLine;  // the first line of daily2.fil
  const char* fakeTime;  // the clock; kGameDay when none
  bool stopped;
  const char* dailyName = "daily2.fil";
};

const LastRun kLastRuns[] = {
    {"ADayAfterToday", "02-20-1996", nullptr, true},
    {"YearsAfterToday", "12-22-2026", nullptr, true},
    {"AfterTodayStoredInCapitals", "03-01-1996", nullptr, true, "DAILY2.FIL"},
    {"Today", "02-19-1996", nullptr, false},
    {"Yesterday", "02-18-1996", nullptr, false},
    // The purge's day numbers would put the last of January after the
    // first of February; as dates it lies before.
    {"LastOfJanuaryOnTheFirstOfFebruary", "01-31-1996", "1996-02-01 12:00:00", false},
    {"TheDefaultFirstLine", "01/01/1980", nullptr, false},
    {"DamagedMonth", "13-01-1999", nullptr, false},
    {"DamagedDay", "02-32-1999", nullptr, false},
    {"NotADate", "garbage", nullptr, false},
    {"ADateAndMore", "02-20-1996 x", nullptr, false},
};

void PrintTo(const LastRun& run, std::ostream* out) { *out << run.label; }

std::string behindLine(const LastRun& c, const std::string& today) {
  return std::string("nightjob: ") + c.dailyName + ": the last run was on " + c.dateLine + ", after today (" + today +
         "); is the clock right? If it is, remove " + c.dailyName + "\n";
}

class ClockBehind : public ::testing::TestWithParam<LastRun> {};

TEST_P(ClockBehind, StopsBeforeTheRerollWithNothingChanged) {
  const LastRun& c = GetParam();
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "real run");
    TempDir game;
    populateGame(game, GameKind::Typical);
    std::filesystem::remove(game / "daily2.fil");
    game.write(c.dailyName, std::string(c.dateLine) + "\r\n 7 \r\n 12 \r\n 55 \r\n 81 \r\n");
    const Snapshot before = snapshotOf(game);
    RunOptions options = gameRunOptions();
    if (c.fakeTime != nullptr) options.fakeTime = c.fakeTime;
    if (dry) options.arguments = {"-n"};
    RunResult result = runNightjob(game.path(), options);
    if (c.stopped) {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, behindLine(c, kGameDate));
      EXPECT_EQ(snapshotOf(game), before);
    } else {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(result.out.starts_with("old merchant: 81 \r\n")) << result.out;
      EXPECT_EQ(snapshotOf(game) == before, dry);
    }
  }
}

TEST_P(ClockBehind, ListSaysSoAndShowsTheRosterAsJudgedAgainstToday) {
  const LastRun& c = GetParam();
  TempDir game;
  populateGame(game, GameKind::Typical);
  RunOptions options = gameRunOptions();
  options.arguments = {"--list"};
  if (c.fakeTime != nullptr) options.fakeTime = c.fakeTime;
  const std::string listed = runNightjob(game.path(), options).out;
  std::filesystem::remove(game / "daily2.fil");
  game.write(c.dailyName, std::string(c.dateLine) + "\r\n 7 \r\n 12 \r\n 55 \r\n 81 \r\n");
  const Snapshot before = snapshotOf(game);
  RunResult result = runNightjob(game.path(), options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, c.stopped ? behindLine(c, kGameDate) : "");
  EXPECT_EQ(result.out, listed);
  EXPECT_EQ(snapshotOf(game), before);
}

INSTANTIATE_TEST_SUITE_P(LastRuns, ClockBehind, ::testing::ValuesIn(kLastRuns),
                         [](const auto& info) { return std::string(info.param.label); });

// The listing is not about daily2.fil: one it cannot read gives no date,
// and the roster is listed as before.
TEST(ClockBehindList, ADailyFileItCannotReadIsPassedOver) {
  for (const char* kind : {"empty", "directory", "missing"}) {
    SCOPED_TRACE(kind);
    TempDir game;
    populateGame(game, GameKind::Typical);
    RunOptions options = gameRunOptions();
    options.arguments = {"--list"};
    const std::string listed = runNightjob(game.path(), options).out;
    std::filesystem::remove(game / "daily2.fil");
    if (std::string(kind) == "empty") game.write("daily2.fil", "");
    if (std::string(kind) == "directory") std::filesystem::create_directory(game / "daily2.fil");
    RunResult result = runNightjob(game.path(), options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, listed);
  }
}

// Under a clock a quarter of a century behind, as a machine with a dead
// clock battery boots, not one player is lost.
TEST(ClockBehindTheExampleData, FreesNobody) {
  TempDir game;
  populateGame(game, GameKind::Typical);
  const Snapshot before = snapshotOf(game);
  RunOptions options = gameRunOptions();
  options.fakeTime = "1970-01-02 00:00:00";
  RunResult result = runNightjob(game.path(), options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "nightjob: daily2.fil: the last run was on 02-18-1996, after today (01-02-1970); is the clock right? If it "
            "is, remove daily2.fil\n");
  EXPECT_EQ(snapshotOf(game), before);
}

}  // namespace
}  // namespace nightjob::testing
