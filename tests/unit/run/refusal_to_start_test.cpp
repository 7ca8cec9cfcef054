// A refusal to start is raised by the start-up step that refuses and ends
// where every failure of a run or a listing ends: with its one line on
// standard error and its exit status, no report, no console and nothing
// in the directory changed.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fault_platform.h"
#include "game_directory.h"
#include "in_directory.h"
#include "run/driver.h"
#include "run/listing_driver.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

struct Case {
  const char* what;
  const char* directory;  // -C's
  int clockError;
  const char* line;
  int status;
};

const Case kCases[] = {
    // Root walks into -C's directory through checked links, any other user
    // changes into it: either refuses a missing one the same way.
    {"a -C directory that is not there", "missing", 0, "nightjob: missing: No such file or directory\n", 2},
    {"a clock that cannot be read", "", EOVERFLOW,
     "nightjob: cannot read the clock: Value too large for defined data type\n", 1},
};

TEST(RefusalToStart, EndsWithItsLineAndStatusAloneForTheRunAndTheListing) {
  for (bool listing : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (listing ? ", --list" : ", the run"));
      TempDir dir;
      populateGame(dir, GameKind::Typical);
      const auto before = snapshotOf(dir);
      InDirectory inside{dir.path()};
      FaultPlatform platform;
      platform.failClock(c.clockError);
      GameDirectory game(platform);
      int status = listing ? rosterListingRun(game, c.directory, false) : maintenanceRunIn(game, c.directory);
      EXPECT_EQ(status, c.status);
      EXPECT_EQ(platform.standardStream(STDERR_FILENO), c.line);
      EXPECT_EQ(platform.standardOutput(), "");
      EXPECT_EQ(snapshotOf(dir), before);
    }
  }
}

}  // namespace
}  // namespace nightjob::testing
