// A roster found missing is created vacant, and the backup is then kept as
// it was: it may be the only copy left of the players the roster held. The
// copy command is not run, the operator is told on standard error, and the
// run goes on. With no backup yet, the copy is made as on any night.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

constexpr const char* kKeptLine =
    "nightjob: user.maz: was missing and has been created empty; user.bak kept as it was\n";

struct MissingRoster {
  const char* label;
  const char* backupName;  // the backup as stored; empty for none
  bool withLimit;          // without limit.fil the run fails after the roster's creation
};

const MissingRoster kMissingRosters[] = {
    {"BackupKept", "user.bak", true},
    {"BackupStoredInCapitalsKept", "USER.BAK", true},
    {"BackupKeptThoughALaterStageFails", "user.bak", false},
    {"NoBackupYetSoTheCopyIsMade", "", true},
};

void PrintTo(const MissingRoster& roster, std::ostream* out) { *out << roster.label; }

class MissingRosterRun : public ::testing::TestWithParam<MissingRoster> {};

TEST_P(MissingRosterRun, KeepsAnyBackupAndSaysSo) {
  const MissingRoster& c = GetParam();
  const bool kept = *c.backupName != '\0';
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "real run");
    TempDir game;
    populateGame(game, GameKind::Typical);
    std::filesystem::remove(game / "user.maz");
    std::filesystem::remove(game / "user.bak");
    if (kept) game.write(c.backupName, "the only copy of the lost roster");
    if (!c.withLimit) std::filesystem::remove(game / "limit.fil");
    // A shell that notes that it ran, then runs the command.
    TempDir tools;
    RunOptions options = gameRunOptions();
    useShell(tools, "shell", "echo ran >> " + (tools / "ran").string(), options);
    if (dry) options.arguments = {"--dry-run"};
    const Snapshot before = snapshotOf(game);

    RunResult result = runNightjob(game.path(), options);
    std::string rest = "Creating User.maz file\r\n";
    if (!c.withLimit) {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.err, std::string(kKeptLine) + "nightjob: limit.fil: No such file or directory\n");
      rest += maskedReport("File not found");
    } else {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.err, kept ? kKeptLine : "");
      // Every player file is unclaimed once the roster is vacant.
      if (dry) {
        rest +=
            "Unclaimed player files, kept: 3.plr 3_1.maz 3_2.maz 5.plr 5_1.maz 7.plr 7_2.maz 12_1.maz 12_A.dat "
            "13_1.maz 48.plr 48_1.maz\r\nDry run: nothing was changed.\r\n";
      }
    }
    EXPECT_EQ(maskAddresses(parseReroll(result.out).rest), rest) << result.out;
    // The copy command runs only when there was no backup to keep.
    EXPECT_EQ(tools.exists("ran"), !kept && !dry);

    Snapshot expected = before;
    if (!dry) {
      // A vacant roster removes nobody: every player file stays.
      expected["user.maz"] = roster({}, kGameDate);
      if (!kept) expected["user.bak"] = expected["user.maz"];
      if (c.withLimit) {
        EXPECT_TRUE(isRewrittenDaily(game.read("daily2.fil")));
        expected["daily2.fil"] = game.read("daily2.fil");
      }
    }
    EXPECT_EQ(snapshotOf(game), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(KeptBackup, MissingRosterRun, ::testing::ValuesIn(kMissingRosters),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace nightjob::testing
