// SIGINT, SIGTERM, SIGHUP and SIGQUIT reach the built binary at each call
// it makes on its files and the console (strace sends the signal on entry to the call).
// The run ends by that signal, as its default action would, and leaves the
// files as a failure would; the next run ends normally. While the shell
// command runs, SIGINT and SIGQUIT are ignored and the run goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"
#include "traced_suite.h"

namespace nightjob::testing {
namespace {

const int kTerminating[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signal a shard sends, by its abbreviation.
int signalOf(const std::string& abbreviation) {
  for (int signal : kTerminating) {
    if (abbreviation == sigabbrev_np(signal)) return signal;
  }
  return 0;
}

class Signals : public TracedSuite {
 protected:
  // SIGQUIT's default action would leave a core file in the game directory.
  static void SetUpTestSuite() {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }
};

TEST_P(Signals, ASignalAtAnyFileCallEndsTheRunByItAndTheFilesHold) {
  const int signal = signalOf(GetParam().what);
  ASSERT_NE(signal, 0);
  std::vector<TracedCall> points;
  std::string previous;
  for (const TracedCall& call : trace_) {
    // A row of lookups (newfstatat) changes nothing: its first call stands for it.
    bool repeatedLookup = call.name == "newfstatat" && previous == "newfstatat";
    previous = call.name;
    if ((!call.file.empty() || call.name == "wait4") && !repeatedLookup) points.push_back(call);
  }
  int tried = 0;
  for (const TracedCall& call : shardOf(points)) {
    SCOPED_TRACE(std::string(sigabbrev_np(signal)) + " at " + call.describe() + " " + call.arguments);
    InjectedRun run = inject(call, std::string("signal=") + sigabbrev_np(signal));
    ASSERT_TRUE(run.met) << "the injection missed the call";
    const RunResult& result = run.result;
    ++tried;
    bool ignored = call.name == "wait4" && (signal == SIGINT || signal == SIGQUIT);
    if (ignored) {
      EXPECT_EQ(result.exitStatus, 0) << result.out;
      EXPECT_EQ(snapshotOf(*run.dir), after_);
      continue;
    }
    ASSERT_EQ(result.signal, signal) << "exit status " << result.exitStatus << "\n" << result.out << result.err;
    EXPECT_EQ(inconsistency(snapshotOf(*run.dir), before_, after_, true), "");
    expectTheNextRunMends(*run.dir);
  }
  RecordProperty("signal_points", tried);
  EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminating, Signals,
                         ::testing::ValuesIn(shardsOf({{GameKind::Typical, "INT", 6},
                                                       {GameKind::Typical, "TERM", 6},
                                                       {GameKind::Typical, "HUP", 6},
                                                       {GameKind::Typical, "QUIT", 6}})),
                         shardName);

}  // namespace
}  // namespace nightjob::testing
