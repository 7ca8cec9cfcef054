/*
 * Splits exhaustive suites into numbered test parameters and gives each test a clean run to
 * compare with. SetUp records that run's calls, shardOf picks the part a test tries, and inject
 * repeats the run in a new directory with one call tampered with. An ordinary untraced run then
 * shows whether the directory recovers.
 */
#include "traced_suite.h"

#include <cstddef>

namespace nightjob::testing {

std::vector<Shard> shardsOf(const std::vector<ShardedCase>& cases) {
  std::vector<Shard> shards;
  for (const ShardedCase& sharded : cases) {
    for (int index = 0; index < sharded.shards; ++index) {
      shards.push_back({sharded.kind, sharded.what, index, sharded.shards});
    }
  }
  return shards;
}

std::string shardName(const ::testing::TestParamInfo<Shard>& info) {
  const Shard& shard = info.param;
  return std::string(shard.kind == GameKind::Typical ? "Typical_" : "Fresh_") + shard.what + "_" +
         std::to_string(shard.index);
}

void TracedSuite::SetUp() {
  TempDir cleanDir;
  populateGame(cleanDir, GetParam().kind);
  before_ = snapshotOf(cleanDir);
  clean_ = runTraced(cleanDir.path(), {}, gameRunOptions(), &trace_);
  // A fatal failure here keeps gtest from running the test body on a failed run's trace.
  ASSERT_EQ(clean_.exitStatus, 0) << clean_.out << clean_.err;
  after_ = snapshotOf(cleanDir);
}

std::vector<TracedCall> TracedSuite::shardOf(const std::vector<TracedCall>& points) const {
  const Shard& shard = GetParam();
  // Multiplying before dividing makes neighbouring shards meet without gap or overlap: 10 points
  // in 3 shards give 0 to 3, 3 to 6 and 6 to 10, each end excluded.
  std::size_t first = points.size() * static_cast<std::size_t>(shard.index) / static_cast<std::size_t>(shard.of);
  std::size_t last = points.size() * static_cast<std::size_t>(shard.index + 1) / static_cast<std::size_t>(shard.of);
  return {points.begin() + static_cast<std::ptrdiff_t>(first), points.begin() + static_cast<std::ptrdiff_t>(last)};
}

InjectedRun TracedSuite::inject(const TracedCall& call, const std::string& action) const {
  GameKind kind = GetParam().kind;
  return runInjected(
      call, action, [kind](const TempDir& dir) { populateGame(dir, kind); }, gameRunOptions());
}

void TracedSuite::expectTheNextRunMends(const TempDir& dir) {
  RunResult next = runNightjob(dir.path(), gameRunOptions());
  EXPECT_EQ(next.exitStatus, 0) << next.out << next.err;
  Snapshot mended = snapshotOf(dir);
  EXPECT_TRUE(isRewrittenDaily(mended["daily2.fil"])) << mended["daily2.fil"];
  EXPECT_EQ(mended["user.maz"].size(), 1500u);
  for (const auto& [name, bytes] : mended) EXPECT_NE(name.front(), '.') << name << " left after the next run";
}

}  // namespace nightjob::testing
