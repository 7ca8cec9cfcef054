// A COMSPEC that is not an absolute path would start a program found in the
// game's directory: the run and the dry run end with "Illegal function
// call" before any shell starts, and nobody is removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

TEST(RelativeShellPath, IsIllegalFunctionCallAndNothingIsRemoved) {
  for (const char* comspec : {"sh", "./sh", "bin/../sh", ""}) {
    for (bool dry : {false, true}) {
      SCOPED_TRACE(std::string("COMSPEC=") + comspec + (dry ? ", dry run" : ""));
      TempDir dir;
      populateGame(dir, GameKind::Typical);
      dir.write("sh", "#!/bin/sh\necho planted > planted.txt\nexec /bin/sh \"$@\"\n");
      ::chmod((dir / "sh").c_str(), 0755);
      const Snapshot before = snapshotOf(dir);
      RunOptions options = gameRunOptions();
      options.environment["COMSPEC"] = comspec;
      if (dry) options.arguments = {"-n"};
      RunResult result = runNightjob(dir.path(), options);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport("Illegal function call"))) << result.out;
      EXPECT_EQ(result.out.find("Removed:"), std::string::npos);
      EXPECT_EQ(snapshotOf(dir), before);
    }
  }
}

}  // namespace
}  // namespace nightjob::testing
