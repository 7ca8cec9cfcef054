// A roster found missing beside a backup was lost: the run creates
// nothing, runs no copy and stops with "File not found", naming the way
// out, every night until the operator acts; the dry run the same. With no
// backup yet (a first night), the roster is created and copied.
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

std::string lostRosterLine(const std::string& backup) {
  return "nightjob: user.maz: missing, while " + backup + " holds the last backup; restore it (cp " + backup +
         " user.maz) or remove " + backup + " to start an empty roster\n";
}

struct MissingRoster {
  const char* label;
  const char* backupName;  // the backup as stored; empty for none
  bool withLimit;          // without limit.fil a first night fails after the roster's creation
};

const MissingRoster kMissingRosters[] = {
    {"BesideABackup", "user.bak", true},
    {"BesideABackupInCapitals", "USER.BAK", true},
    {"BesideABackupInMixedCase", "User.Bak", true},
    {"BesideABackupWithoutLimit", "user.bak", false},
    {"FirstNightCreatedAndCopied", "", true},
    {"FirstNightWithoutLimit", "", false},
};

void PrintTo(const MissingRoster& roster, std::ostream* out) { *out << roster.label; }

class MissingRosterRun : public ::testing::TestWithParam<MissingRoster> {};

TEST_P(MissingRosterRun, StopsBesideABackupAndCreatesTheRosterOnAFirstNight) {
  const MissingRoster& c = GetParam();
  const bool lost = *c.backupName != '\0';
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "real run");
    TempDir game;
    populateGame(game, GameKind::Typical);
    std::filesystem::remove(game / "user.maz");
    std::filesystem::remove(game / "user.bak");
    if (lost) game.write(c.backupName, "the only copy of the lost roster");
    if (!c.withLimit) std::filesystem::remove(game / "limit.fil");
    // A shell that notes that it ran, then runs the command.
    TempDir tools;
    RunOptions options = gameRunOptions();
    useShell(tools, "shell", "echo ran >> " + (tools / "ran").string(), options);
    if (dry) options.arguments = {"--dry-run"};
    const Snapshot before = snapshotOf(game);

    // Every night the same, until the operator acts.
    for (int night = 1; night <= (lost ? 2 : 1); ++night) {
      SCOPED_TRACE("night " + std::to_string(night));
      RunResult result = runNightjob(game.path(), options);
      std::string rest;
      if (lost) {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, lostRosterLine(c.backupName));
        rest = maskedReport("File not found");
      } else if (!c.withLimit) {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "nightjob: limit.fil: No such file or directory\n");
        rest = "Creating User.maz file\r\n" + maskedReport("File not found");
      } else {
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        rest = "Creating User.maz file\r\n";
        // Every player file is unclaimed once the roster is vacant.
        if (dry) {
          rest +=
              "Unclaimed player files, kept: 3.plr 3_1.maz 3_2.maz 5.plr 5_1.maz 7.plr 7_2.maz 12_1.maz 12_A.dat "
              "13_1.maz 48.plr 48_1.maz\r\nDry run: nothing was changed.\r\n";
        }
      }
      EXPECT_EQ(maskAddresses(parseReroll(result.out).rest), rest) << result.out;
      // The copy command runs only on a first night.
      EXPECT_EQ(tools.exists("ran"), !lost && !dry);
    }

    Snapshot expected = before;
    if (!dry && !lost) {
      // A vacant roster removes nobody: every player file stays.
      expected["user.maz"] = roster({}, kGameDate);
      expected["user.bak"] = expected["user.maz"];
      if (c.withLimit) {
        EXPECT_TRUE(isRewrittenDaily(game.read("daily2.fil")));
        expected["daily2.fil"] = game.read("daily2.fil");
      }
    }
    EXPECT_EQ(snapshotOf(game), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(LostRoster, MissingRosterRun, ::testing::ValuesIn(kMissingRosters),
                         [](const auto& info) { return std::string(info.param.label); });

// The way out the line names works: once the backup is restored, the night
// is an ordinary one, and the backup is the restored roster.
TEST(LostRoster, RestoringTheBackupAsTheLineSaysGivesAnOrdinaryNight) {
  TempDir game;
  populateGame(game, GameKind::Typical);
  const std::string players = game.read("user.maz");
  std::filesystem::rename(game / "user.maz", game / "user.bak");
  EXPECT_EQ(runNightjob(game.path(), gameRunOptions()).exitStatus, 1);
  std::filesystem::copy_file(game / "user.bak", game / "user.maz");
  RunResult result = runNightjob(game.path(), gameRunOptions());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(game.read("user.bak"), players);
  EXPECT_FALSE(game.exists("3.plr"));
}

}  // namespace
}  // namespace nightjob::testing
