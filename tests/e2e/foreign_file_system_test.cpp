// The run on file systems other than ext4, as preloaded shims give them to
// it: one that refuses hard links and an exclusive rename (exFAT, some FUSE
// and network mounts), and one whose directories never change their stamps
// (a server that does not stamp them, or stamps with a clock behind ours).
// Every run also clears the temporary files an interrupted run left, and
// where the file system ignores case the run names files as stored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"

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

// sshfs to a server without hard links: an exclusive rename is refused
// with EINVAL and a link with EACCES (sftp's word for the server's EPERM).
// The fallback's own look and rename still meet a real refusal.
TEST(SshfsWithoutLinks, AFirstNightPutsItsFilesInPlaceAndARefusedRenameStillFails) {
  const std::vector<std::string> noLinks{"inject=renameat2:error=EINVAL", "inject=link,linkat:error=EACCES"};
  TempDir game;
  populateGame(game, GameKind::Fresh);
  RunResult night = runTraced(game.path(), noLinks, gameRunOptions());
  EXPECT_EQ(night.exitStatus, 0) << night.out << night.err;
  EXPECT_EQ(night.err, "");
  EXPECT_EQ(game.listing(), "daily2.fil\nlimit.fil\nuser.bak\nuser.maz\n");
  EXPECT_TRUE(isRewrittenDaily(game.read("daily2.fil")));
  EXPECT_EQ(game.read("user.maz").size(), 1500u);

  TempDir refused;
  populateGame(refused, GameKind::Fresh);
  const Snapshot before = snapshotOf(refused);
  std::vector<std::string> renameRefused = noLinks;
  renameRefused.emplace_back("inject=rename,renameat:error=EACCES");
  RunResult failed = runTraced(refused.path(), renameRefused, gameRunOptions());
  EXPECT_EQ(failed.exitStatus, 1) << failed.out << failed.err;
  EXPECT_EQ(failed.err, "nightjob: daily2.fil: Permission denied\n");
  EXPECT_EQ(snapshotOf(refused), before);
}

// exFAT mounted with its defaults fixes every mode (0777): fchmod of the
// new daily2.fil is refused with EPERM (fusefat: ENOSYS). Where the file
// system changes no mode, or the new file has the mode already, the night
// goes on; any other refusal of a mode the file lacks still ends it.
TEST(FixedModes, ANightGoesOnWhereNoModeCanChangeAndFailsWhereTheModeIsWrong) {
  struct Case {
    const char* error;
    unsigned dailyMode;
    bool normal;
  };
  for (const Case& c : {Case{"EPERM", 0644, true}, Case{"ENOSYS", 0644, true}, Case{"EOPNOTSUPP", 0644, true},
                        Case{"EIO", 0600, true}, Case{"EIO", 0644, false}}) {
    SCOPED_TRACE(std::string(c.error) + " for a daily2.fil of mode " + std::to_string(c.dailyMode));
    TempDir game;
    populateGame(game, GameKind::Typical);
    ASSERT_EQ(::chmod((game / "daily2.fil").c_str(), c.dailyMode), 0);
    // The new backup, made 0600, has the old one's mode already.
    ASSERT_EQ(::chmod((game / "user.bak").c_str(), 0600), 0);
    const std::string daily = game.read("daily2.fil");
    RunResult night = runTraced(game.path(), {std::string("inject=fchmod:error=") + c.error}, gameRunOptions());
    EXPECT_FALSE(game.exists(".daily2.fil.nightjob-new"));
    if (c.normal) {
      EXPECT_EQ(night.exitStatus, 0) << night.out << night.err;
      EXPECT_EQ(night.err, "");
      EXPECT_TRUE(isRewrittenDaily(game.read("daily2.fil")));
    } else {
      EXPECT_EQ(night.exitStatus, 1) << night.out << night.err;
      EXPECT_EQ(night.err, "nightjob: daily2.fil: Input/output error\n");
      EXPECT_EQ(game.read("daily2.fil"), daily);
    }
  }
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
