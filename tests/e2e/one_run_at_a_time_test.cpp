// One run at a time in a directory: a run or a dry run started while another
// works there exits 75 and touches nothing, and the one working goes on to
// its normal end; a file system without locks is said and the run goes on;
// a key prompt left waiting keeps no later run out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_directory.h"
#include "held_run.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

Snapshot cleanRunOfTypicalGame() {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  EXPECT_EQ(runNightjob(dir.path(), gameRunOptions()).exitStatus, 0);
  return snapshotOf(dir);
}

TEST(OneRunAtATime, ARunStartedWhileAnotherWorksExitsSeventyFiveAndTouchesNothing) {
  const Snapshot clean = cleanRunOfTypicalGame();
  for (const std::vector<std::string>& second : {std::vector<std::string>{}, std::vector<std::string>{"-n"}}) {
    SCOPED_TRACE(second.empty() ? "a run against a held run" : "a dry run against a held run");
    TempDir dir;
    populateGame(dir, GameKind::Typical);
    HeldRun first(dir, "limit.fil", gameRunOptions());
    ASSERT_TRUE(first.held());
    const Snapshot whileHeld = snapshotOf(dir);

    RunOptions options = gameRunOptions();
    options.arguments = second;
    RunResult kept = runNightjob(dir.path(), options);
    EXPECT_EQ(kept.exitStatus, 75);
    EXPECT_EQ(kept.out, "");
    EXPECT_EQ(kept.err, "nightjob: another run is working in this directory\n");
    EXPECT_EQ(snapshotOf(dir), whileHeld);

    RunResult ended = first.finish();
    EXPECT_EQ(ended.exitStatus, 0) << ended.out << ended.err;
    EXPECT_EQ(ended.err, "");
    EXPECT_EQ(snapshotOf(dir), clean);
  }
}

TEST(OneRunAtATime, WithoutLocksTheRunSaysSoAndGoesOn) {
  const Snapshot clean = cleanRunOfTypicalGame();
  struct Case {
    const char* error;
    const char* text;
  };
  for (const Case& c : {Case{"ENOLCK", "No locks available"}, Case{"EOPNOTSUPP", "Operation not supported"}}) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    populateGame(dir, GameKind::Typical);
    RunResult result = runTraced(dir.path(), {std::string("inject=flock:error=") + c.error}, gameRunOptions());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(result.err,
              std::string("nightjob: cannot lock this directory (") + c.text + "); going on without the lock\n");
    EXPECT_EQ(snapshotOf(dir), clean);
  }
}

TEST(OneRunAtATime, AKeyPromptLeftWaitingKeepsNoRunOut) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  std::filesystem::remove(dir / "limit.fil");
  ASSERT_TRUE(std::filesystem::create_directory(dir / "limit.fil"));  // the purge fails at it
  TmuxScreen screen("cd " + shellQuote(dir.path().string()) + " && " + NIGHTJOB_BINARY + "; exec sleep 600");
  ASSERT_TRUE(TmuxScreen::waitUntil([&] {
    for (const std::string& row : screen.rows())
      if (row == "Hit any key to return to system") return true;
    return false;
  }));
  RunResult next = runNightjob(dir.path(), gameRunOptions());
  EXPECT_EQ(next.exitStatus, 1) << next.err;
  EXPECT_EQ(next.err.find("another run"), std::string::npos) << next.err;
  screen.type("q");
}

}  // namespace
}  // namespace nightjob::testing
