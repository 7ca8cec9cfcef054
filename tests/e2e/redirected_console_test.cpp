// A redirected console goes out a line at a time, each removal line before
// the files of its slot are deleted; lines that standard output did not
// take are said on standard error at the run's end, with exit status 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data_files.h"
#include "game_directory.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

const std::string kLostOnFullDisk =
    std::string("nightjob: standard output: ") + std::strerror(ENOSPC) + "; console lines were lost\n";

// The run with standard output on /dev/full, which refuses every write.
RunOptions onFullDisk(std::vector<std::string> arguments = {}) {
  RunOptions options = gameRunOptions();
  options.arguments = std::move(arguments);
  options.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
  return options;
}

TEST(RedirectedConsole, LinesLostOnAFullDiskAreSaidAtTheEnd) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  std::string roster = dir.read("user.maz");
  RunResult result = runNightjob(dir.path(), onFullDisk());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, kLostOnFullDisk);
  // The run went on as if its lines had been written.
  EXPECT_EQ(dir.read("user.bak"), roster);
  EXPECT_FALSE(dir.exists("3.plr"));
  EXPECT_FALSE(dir.exists("48_1.maz"));
  EXPECT_TRUE(dir.exists("5.plr"));
  EXPECT_TRUE(isRewrittenDaily(dir.read("daily2.fil")));
}

TEST(RedirectedConsole, LinesLostAtAFailureEndOrInADryRunAreSaidToo) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    bool removeLimit;
  };
  const Case cases[] = {
      {"failure end", {}, true},
      {"dry run", {"-n"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    populateGame(dir, GameKind::Typical);
    if (c.removeLimit) std::filesystem::remove(dir / "limit.fil");
    Snapshot before = snapshotOf(dir);
    RunResult result = runNightjob(dir.path(), onFullDisk(c.arguments));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(kLostOnFullDisk), std::string::npos) << result.err;
    if (!c.removeLimit) {
      EXPECT_EQ(snapshotOf(dir), before);
    }
  }
}

TEST(RedirectedConsole, AWholeRunSaysNothingOnStandardError) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  RunResult result = runNightjob(dir.path(), gameRunOptions());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
}

// The slot a player file belongs to, from the digits its name begins with.
int slotOfFile(const std::string& name) { return static_cast<int>(std::strtol(name.c_str(), nullptr, 10)); }

TEST(RedirectedConsole, EachLineIsOneWriteAndARemovalLineComesBeforeItsDeletes) {
  TempDir dir;
  populateGame(dir, GameKind::Fresh);
  std::map<int, std::string> gone;
  for (int slot = 1; slot <= 50; ++slot) {
    gone[slot] = rosterRecord("P" + std::to_string(slot), "01-15-1995");
    for (const std::string& name :
         {std::to_string(slot) + "_1.maz", std::to_string(slot) + "_2.dat", std::to_string(slot) + ".plr"})
      dir.write(name, name);
  }
  dir.write("user.maz", rosterOfSlots(gone, "02-01-1996"));
  std::vector<TracedCall> trace;
  RunResult result = runTraced(dir.path(), {}, gameRunOptions(), &trace);
  ASSERT_EQ(result.exitStatus, 0) << result.out;

  long lines = 0;
  for (std::size_t at = result.out.find("\r\n"); at != std::string::npos; at = result.out.find("\r\n", at + 2)) ++lines;
  long writes = std::count_if(trace.begin(), trace.end(),
                              [](const TracedCall& call) { return call.name == "write" && call.file == "<stdout>"; });
  EXPECT_EQ(writes, lines) << result.out;

  int unlinks = 0;
  int lastRemovalWritten = 0;
  for (const TracedCall& call : trace) {
    if (call.name == "write" && call.file == "<stdout>") {
      std::size_t at = call.arguments.find("Removed: P");
      if (at != std::string::npos)
        lastRemovalWritten = static_cast<int>(std::strtol(call.arguments.c_str() + at + 10, nullptr, 10));
    } else if ((call.name == "unlink" || call.name == "unlinkat") && slotOfFile(call.file) > 0) {
      ++unlinks;
      EXPECT_EQ(slotOfFile(call.file), lastRemovalWritten) << call.describe() << " before its removal line";
    }
  }
  EXPECT_EQ(unlinks, 150);
}

}  // namespace
}  // namespace nightjob::testing
