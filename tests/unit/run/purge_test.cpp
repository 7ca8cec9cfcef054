#include "run/purge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "failure_of.h"
#include "fault_platform.h"
#include "files/dry_run_game_directory.h"
#include "files/game_directory.h"
#include "in_directory.h"
#include "platform/dry_run_platform.h"
#include "run/calendar.h"
#include "temp_dir.h"
#include "text_console.h"

namespace nightjob::testing {
namespace {

using ::testing::HasSubstr;

// One stored slot: the name padded to 20 bytes, then the lastOn field.
std::string slotBytes(std::string name, std::string_view lastOn) {
  name.resize(20, ' ');
  return name + std::string(lastOn);
}

// The purge stage on its own, in a fresh directory on the night of
// 12-22-2026 with a limit of 30 days: Alice (slot 1) was on two days ago,
// Bob (slot 2, with a maze and a player file) in 2020; every other slot is
// vacant, and slot 7 has a maze left behind.
class PurgeTest : public ::testing::Test {
 protected:
  TempDir dir;
  InDirectory inside{dir.path()};
  FaultPlatform platform;
  TextConsole console;
  RunState state;
  std::string roster;

  void SetUp() override {
    platform.setLocalTime({2026, 12, 22, 23, 30, 0, 0});
    dir.write("limit.fil", "30\r\n");
    roster = slotBytes("Alice", "12-20-2026") + slotBytes("Bob", "01-02-2020");
    while (roster.size() < 1500) roster += slotBytes("None", "12-01-2026");
    dir.write("user.maz", roster);
    for (std::string_view name : {"2_1.maz", "2.plr", "7_1.maz"}) dir.write(name, "maze");
  }

  // The stage over `game`, given the directory as start-up leaves it,
  // after the month table and today's day number.
  void purge(GameDirectory& game) {
    game.adopt(openWorkingDirectory(game.platform()));
    Services services(game, console);
    monthTableBuild(state, services);
    todaysDayNumber(state, services);
    inactivePlayerPurge(state, services);
    game.showRunEnd(console);
  }

  // The names of the calls from the first unlink to the next positioned
  // read, with the unlinks' names.
  std::vector<std::string> callsFromFirstDelete() const {
    std::vector<std::string> made;
    for (const FaultPlatform::Call& call : platform.calls) {
      if (made.empty() && call.name != "unlink") continue;
      if (call.name == "unlink" || call.name == "fsync" || call.name == "pwrite" || call.name == "fdatasync") {
        made.push_back(call.name == "unlink" ? call.subject : call.name);
      }
      if (call.name == "pread") {
        made.emplace_back("pread");
        break;
      }
    }
    return made;
  }
};

TEST_F(PurgeTest, AFreedSlotsFilesGoThenItsVacantRecordReachesTheDiskBeforeTheNextSlotIsRead) {
  GameDirectory game(platform);
  purge(game);
  EXPECT_THAT(console.text, HasSubstr("Removed: Bob                  last on:01-02-2020 # days:"));
  EXPECT_EQ(callsFromFirstDelete(),
            (std::vector<std::string>{"2_1.maz", "2.plr", "fsync", "pwrite", "fdatasync", "pread"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "2_1.maz"));
  EXPECT_TRUE(std::filesystem::exists(dir / "7_1.maz"));
  std::string after = dir.read("user.maz");
  EXPECT_EQ(after.substr(0, 30), roster.substr(0, 30));
  EXPECT_EQ(after.substr(30, 30), slotBytes("None", "12-22-2026"));
}

TEST_F(PurgeTest, ARefusedFlushOfTheFreedRecordStopsThePurgeBeforeTheNextSlot) {
  GameDirectory game(platform);
  platform.failCall("fdatasync", EIO);
  EXPECT_EQ(failureOf([&] { purge(game); }), "Device I/O error");
  EXPECT_EQ(platform.count("pread"), 2);
}

TEST_F(PurgeTest, TheDryFormNamesTheDeletesAndTheUnclaimedFilesAndChangesNothing) {
  DryRunPlatform heldBack(platform);
  DryRunGameDirectory game(heldBack);
  purge(game);
  EXPECT_THAT(console.text, HasSubstr("\n  would delete: 2_1.maz 2.plr\n"));
  EXPECT_THAT(console.text, HasSubstr("Unclaimed player files, kept: 7_1.maz\nDry run: nothing was changed.\n"));
  EXPECT_EQ(dir.read("user.maz"), roster);
  for (std::string_view name : {"2_1.maz", "2.plr"}) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  EXPECT_EQ(platform.count("unlink") + platform.count("pwrite") + platform.count("fdatasync"), 0);
}

}  // namespace
}  // namespace nightjob::testing
