// The built binary is killed with SIGKILL at each system call of a run in
// turn (strace stops it on entry to the call). Whatever the point, the
// files hold as after a failure (daily2.fil the old or the new file,
// complete), and the next run ends normally and rewrites daily2.fil.
#include <gtest/gtest.h>

#include <csignal>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

struct Shard {
  GameKind kind;
  int index;
};
constexpr int kShards = 4;

std::string shardName(const ::testing::TestParamInfo<Shard>& info) {
  return std::string(info.param.kind == GameKind::Typical ? "Typical_" : "Fresh_") + std::to_string(info.param.index);
}

// The kill points of a run: every call from the first one on the game's
// files or the console to the end, with a row of consecutive lookups
// (newfstatat) counted once, since a lookup changes nothing.
std::vector<TracedCall> killPoints(const std::vector<TracedCall>& trace) {
  std::vector<TracedCall> points;
  bool started = false;
  for (const TracedCall& call : trace) {
    started = started || !call.file.empty();
    if (!started || call.name == "exit_group") continue;
    if (call.name == "newfstatat" && !points.empty() && points.back().name == "newfstatat") continue;
    points.push_back(call);
  }
  return points;
}

class CrashSafety : public ::testing::TestWithParam<Shard> {};

TEST_P(CrashSafety, AKillAtAnyCallLeavesFilesTheNextRunMends) {
  const Shard& shard = GetParam();
  TempDir cleanDir;
  populateGame(cleanDir, shard.kind);
  const Snapshot before = snapshotOf(cleanDir);
  std::vector<TracedCall> trace;
  ASSERT_EQ(runTraced(cleanDir.path(), {}, gameRunOptions(), &trace).exitStatus, 0);
  const Snapshot after = snapshotOf(cleanDir);

  std::vector<TracedCall> points = killPoints(trace);
  int tried = 0;
  for (std::size_t i = static_cast<std::size_t>(shard.index); i < points.size(); i += kShards) {
    const TracedCall& call = points[i];
    SCOPED_TRACE("killed at " + call.describe() + " " + call.arguments);
    InjectedRun run = runInjected(
        call, "signal=SIGKILL", [&](const TempDir& dir) { populateGame(dir, shard.kind); }, gameRunOptions());
    ASSERT_TRUE(run.met) << "the injection missed the call";
    const RunResult& killed = run.result;
    const TempDir& dir = *run.dir;
    ++tried;
    ASSERT_EQ(killed.signal, SIGKILL) << killed.out << killed.err;
    EXPECT_EQ(inconsistency(snapshotOf(dir), before, after, true), "");

    RunResult next = runNightjob(dir.path(), gameRunOptions());
    EXPECT_EQ(next.exitStatus, 0) << next.out << next.err;
    Snapshot mended = snapshotOf(dir);
    EXPECT_TRUE(isRewrittenDaily(mended["daily2.fil"])) << mended["daily2.fil"];
    EXPECT_EQ(mended["user.maz"].size(), 1500u);
    for (const auto& [name, bytes] : mended) EXPECT_NE(name.front(), '.') << name << " left after the next run";
  }
  RecordProperty("kill_points", tried);
  std::printf("%s: %d kill points of %zu\n", shardName({GetParam(), 0}).c_str(), tried, points.size());
  EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(Points, CrashSafety,
                         ::testing::Values(Shard{GameKind::Typical, 0}, Shard{GameKind::Typical, 1},
                                           Shard{GameKind::Typical, 2}, Shard{GameKind::Typical, 3},
                                           Shard{GameKind::Fresh, 0}, Shard{GameKind::Fresh, 1},
                                           Shard{GameKind::Fresh, 2}, Shard{GameKind::Fresh, 3}),
                         shardName);

}  // namespace
}  // namespace nightjob::testing
