#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_directory.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace nightjob::testing {

// One shard of an exhaustive suite over the calls of a traced run: the game
// kind, what it tampers with (a call's name, a signal's), and which of the
// equal parts of the points it tries.
struct Shard {
  GameKind kind;
  std::string what;
  int index = 0;
  int of = 1;
};

// A case of an exhaustive suite and the number of shards it is split into,
// so that no single test takes long.
struct ShardedCase {
  GameKind kind;
  std::string what;
  int shards = 1;
};

// Every shard of every case, for INSTANTIATE_TEST_SUITE_P.
std::vector<Shard> shardsOf(const std::vector<ShardedCase>& cases);

// "Typical_pwrite64_2": the kind, what, and the shard's index.
std::string shardName(const ::testing::TestParamInfo<Shard>& info);

// The scaffold of the fault, kill and signal suites: a clean traced run of
// a game directory of the shard's kind, and fresh directories of that kind
// for the runs with one call tampered with.
class TracedSuite : public ::testing::TestWithParam<Shard> {
 protected:
  void SetUp() override;

  // This shard's part of `points`, a contiguous range of them.
  std::vector<TracedCall> shardOf(const std::vector<TracedCall>& points) const;

  // A run of a fresh game directory with `action` ("error=EIO",
  // "signal=SIGKILL") injected into `call` of the clean run.
  InjectedRun inject(const TracedCall& call, const std::string& action) const;

  // The next run of a directory that a run left early ends normally,
  // rewrites daily2.fil, keeps a whole roster and leaves no temporary file.
  static void expectTheNextRunMends(const TempDir& dir);

  Snapshot before_;  // the game directory before the clean run
  Snapshot after_;   // and after it
  RunResult clean_;
  std::vector<TracedCall> trace_;  // the clean run's calls
};

}  // namespace nightjob::testing
