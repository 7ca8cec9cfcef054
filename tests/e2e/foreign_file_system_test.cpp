// The run on file systems other than ext4, as preloaded shims give them to
// it: one that refuses hard links and an exclusive rename (exFAT, some FUSE
// and network mounts), and one whose directories never change their stamps
// (a server that does not stamp them, or stamps with a clock behind ours).
// Every run also clears the temporary files an interrupted run left, and
// where the file system ignores case the run names files as stored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// The game's run options with `shim` preloaded before libfaketime.
RunOptions optionsWith(const char* shim, bool dry) {
  RunOptions options = gameRunOptions();
  options.environment["LD_PRELOAD"] = std::string(shim) + ":" + NIGHTJOB_FAKETIME_LIB;
  if (dry) options.arguments = {"-n"};
  return options;
}

TEST(WithoutLinks, ANewDailyStateAndRosterArePutInPlaceAndTheDryRunSaysSo) {
  TempDir game;
  populateGame(game, GameKind::Fresh);
  const Snapshot before = snapshotOf(game);
  RunResult dry = runNightjob(game.path(), optionsWith(NIGHTJOB_NO_LINKS, true));
  EXPECT_EQ(dry.exitStatus, 0) << dry.out << dry.err;
  EXPECT_EQ(snapshotOf(game), before);

  RunResult real = runNightjob(game.path(), optionsWith(NIGHTJOB_NO_LINKS, false));
  EXPECT_EQ(real.exitStatus, 0) << real.out << real.err;
  EXPECT_EQ(real.err, "");
  EXPECT_EQ(game.listing(), "daily2.fil\nlimit.fil\nuser.bak\nuser.maz\n");
  EXPECT_TRUE(isRewrittenDaily(game.read("daily2.fil")));
  EXPECT_EQ(game.read("user.maz").size(), 1500u);
  EXPECT_EQ(game.read("user.bak"), game.read("user.maz"));

  // The next night finds them as any night does.
  RunResult next = runNightjob(game.path(), optionsWith(NIGHTJOB_NO_LINKS, false));
  EXPECT_EQ(next.exitStatus, 0) << next.out << next.err;
}

TEST(StillDirectories, TheBackupTheCopyMadeIsFoundWhateverTheDirectorysStamps) {
  TempDir game;
  populateGame(game, GameKind::Typical);
  std::filesystem::remove(game / "user.bak");
  const std::string roster = game.read("user.maz");
  RunResult result = runNightjob(game.path(), optionsWith(NIGHTJOB_STILL_DIRECTORIES, false));
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_EQ(game.read("user.bak"), roster);
  EXPECT_FALSE(game.exists("3.plr"));  // the purge went on
}

TEST(LeftoverTemporaries, EveryRunClearsThemAtStartAndADryRunOnlyLeavesThem) {
  // A stop between the link and the unlink of a fallback leaves the
  // roster's temporary name as a second link of the roster.
  TempDir game;
  populateGame(game, GameKind::Typical);
  if (::link((game / "user.maz").c_str(), (game / ".user.maz.nightjob-new").c_str()) != 0) {
    game.write(".user.maz.nightjob-new", game.read("user.maz"));  // a file system without links
  }
  game.write(".daily2.fil.nightjob-new", "half");
  // A run stopped while the copy command ran leaves the new backup's.
  game.write(".user.bak.nightjob-new", "part of a copy");
  const Snapshot before = snapshotOf(game);
  RunOptions dry = gameRunOptions();
  dry.arguments = {"-n"};
  EXPECT_EQ(runNightjob(game.path(), dry).exitStatus, 0);
  EXPECT_EQ(snapshotOf(game), before);

  RunResult listed = runNightjob(game.path(), {.arguments = {"--list"}});
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_TRUE(game.exists(".user.maz.nightjob-new"));  // --list changes nothing

  RunResult real = runNightjob(game.path(), gameRunOptions());
  EXPECT_EQ(real.exitStatus, 0) << real.out << real.err;
  EXPECT_FALSE(game.exists(".user.maz.nightjob-new"));
  EXPECT_FALSE(game.exists(".daily2.fil.nightjob-new"));
  EXPECT_FALSE(game.exists(".user.bak.nightjob-new"));
}

// Where the file system itself ignores case (exFAT; CI runs these suites
// on one), every spelling answers: the run names each file as stored.
TEST(IgnoredCase, TheRunNamesEachFileByItsStoredSpelling) {
  TempDir game;
  if (!game.ignoresCase()) GTEST_SKIP() << "the file system keeps case";
  for (int i = 0; i < 3000; ++i) game.write("other" + std::to_string(i) + ".dat", "");
  game.write("limit.fil", "");
  RunResult empty = runNightjob(game.path(), gameRunOptions());
  EXPECT_EQ(empty.exitStatus, 1);
  EXPECT_EQ(empty.err, "nightjob: limit.fil: no number before the end of the file\n");

  game.write("limit.fil", "30\r\n");
  TempDir tools;
  RunOptions options = gameRunOptions();
  useShell(tools, "shell", "echo \"$2\" > " + (tools / "command").string(), options);
  RunResult night = runNightjob(game.path(), options);
  EXPECT_EQ(night.exitStatus, 0) << night.out << night.err;
  EXPECT_EQ(tools.read("command"), "cp /dev/fd/3 /dev/fd/4\n");
  EXPECT_EQ(game.read("user.bak"), game.read("user.maz"));
  EXPECT_EQ(snapshotOf(game).count("user.bak"), 1u);  // replaced under its stored spelling
}

}  // namespace
}  // namespace nightjob::testing
