// SIGINT, SIGTERM, SIGHUP and SIGQUIT reach the built binary at each call
// it makes on its files and the console (strace sends the signal on entry to the call).
// The run ends by that signal, as its default action would, and leaves the
// files as a failure would; the next run ends normally. While the shell
// command runs, SIGINT and SIGQUIT are ignored and the run goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

std::string signalName(const ::testing::TestParamInfo<int>& info) { return sigabbrev_np(info.param); }

class Signals : public ::testing::TestWithParam<int> {
 protected:
  // SIGQUIT's default action would leave a core file in the game directory.
  static void SetUpTestSuite() {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }
};

TEST_P(Signals, ASignalAtAnyFileCallEndsTheRunByItAndTheFilesHold) {
  const int signal = GetParam();
  TempDir cleanDir;
  populateGame(cleanDir, GameKind::Typical);
  const Snapshot before = snapshotOf(cleanDir);
  std::vector<TracedCall> trace;
  ASSERT_EQ(runTraced(cleanDir.path(), {}, gameRunOptions(), &trace).exitStatus, 0);
  const Snapshot after = snapshotOf(cleanDir);

  int tried = 0;
  std::string previous;
  for (const TracedCall& call : trace) {
    // A row of lookups (newfstatat) changes nothing: its first call stands for it.
    bool repeatedLookup = call.name == "newfstatat" && previous == "newfstatat";
    previous = call.name;
    if ((call.file.empty() && call.name != "wait4") || repeatedLookup) continue;
    SCOPED_TRACE(std::string(sigabbrev_np(signal)) + " at " + call.describe() + " " + call.arguments);
    InjectedRun run = runInjected(
        call, std::string("signal=") + sigabbrev_np(signal),
        [](const TempDir& dir) { populateGame(dir, GameKind::Typical); }, gameRunOptions());
    ASSERT_TRUE(run.met) << "the injection missed the call";
    const RunResult& result = run.result;
    const TempDir& dir = *run.dir;
    ++tried;
    bool ignored = call.name == "wait4" && (signal == SIGINT || signal == SIGQUIT);
    if (ignored) {
      EXPECT_EQ(result.exitStatus, 0) << result.out;
      EXPECT_EQ(snapshotOf(dir), after);
      continue;
    }
    ASSERT_EQ(result.signal, signal) << "exit status " << result.exitStatus << "\n" << result.out << result.err;
    EXPECT_EQ(inconsistency(snapshotOf(dir), before, after, true), "");

    RunResult next = runNightjob(dir.path(), gameRunOptions());
    EXPECT_EQ(next.exitStatus, 0) << next.out << next.err;
    EXPECT_TRUE(isRewrittenDaily(dir.read("daily2.fil")));
  }
  RecordProperty("signal_points", tried);
  std::printf("%s: %d signal points\n", sigabbrev_np(signal), tried);
  EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminating, Signals, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT), signalName);

}  // namespace
}  // namespace nightjob::testing
