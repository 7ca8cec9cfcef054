// The clock as the built program reads it: a clock that cannot be read
// refuses the start, and a clock past 2038 gives its own date (on 32-bit
// systems too, whose time is 64 bits wide in this build).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

TEST(Clock, ThatCannotBeReadRefusesTheStartOfEveryKindOfRun) {
  // Some 3 billion years ahead: a year the calendar's fields cannot hold.
  for (const std::vector<std::string>& arguments : kEveryKindOfRun) {
    SCOPED_TRACE(kindOfRun(arguments));
    TempDir dir;
    populateGame(dir, GameKind::Typical);
    Snapshot before = snapshotOf(dir);
    RunOptions options = gameRunOptions();
    options.fakeTime = "+1e17";
    options.arguments = arguments;
    RunResult result = runNightjob(dir.path(), options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "nightjob: cannot read the clock: Value too large for defined data type\n");
    EXPECT_EQ(snapshotOf(dir), before);
  }
}

TEST(Clock, PastTheYear2038GivesThatDate) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  RunOptions options = gameRunOptions();
  options.fakeTime = "2040-03-01 12:00:00";
  RunResult result = runNightjob(dir.path(), options);
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_EQ(dir.read("user.maz"), roster({}, "03-01-2040"));
  EXPECT_EQ(dir.read("daily2.fil").substr(0, 12), "03-01-2040\r\n");
}

}  // namespace
}  // namespace nightjob::testing
