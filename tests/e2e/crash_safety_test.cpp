// The built binary is killed with SIGKILL at each system call of a run in
// turn (strace stops it on entry to the call). Whatever the point, the
// files hold as after a failure (daily2.fil the old or the new file,
// complete), and the next run ends normally and rewrites daily2.fil.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"
#include "traced_suite.h"

namespace nightjob::testing {
namespace {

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

class CrashSafety : public TracedSuite {};

TEST_P(CrashSafety, AKillAtAnyCallLeavesFilesTheNextRunMends) {
  int tried = 0;
  for (const TracedCall& call : shardOf(killPoints(trace_))) {
    SCOPED_TRACE("killed at " + call.describe() + " " + call.arguments);
    InjectedRun run = inject(call, "signal=SIGKILL");
    ASSERT_TRUE(run.met) << "the injection missed the call";
    ++tried;
    ASSERT_EQ(run.result.signal, SIGKILL) << run.result.out << run.result.err;
    EXPECT_EQ(inconsistency(snapshotOf(*run.dir), before_, after_, true), "");
    expectTheNextRunMends(*run.dir);
  }
  RecordProperty("kill_points", tried);
  EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(Points, CrashSafety,
                         ::testing::ValuesIn(shardsOf({{GameKind::Typical, "kill", 8}, {GameKind::Fresh, "kill", 8}})),
                         shardName);

}  // namespace
}  // namespace nightjob::testing
