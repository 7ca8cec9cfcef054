#include <gtest/gtest.h>

#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

TEST(CommandLine, HelpAndVersionPrintAndTouchNothing) {
  for (const char* option : {"--help", "--version"}) {
    TempDir dir;
    RunResult result = runNightjob(dir.path(), {.arguments = {option}});
    EXPECT_EQ(result.exitStatus, 0) << option;
    EXPECT_NE(result.out.find("nightjob"), std::string::npos) << option;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.listing(), "") << option;
  }
}

TEST(CommandLine, AnythingElseIsAUsageErrorThatTouchesNothing) {
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"-x"}, {"run"}, {"--help", "--version"}, {"--versio"}, {""}}) {
    TempDir dir;
    dir.write("limit.fil", "30\r\n");
    RunResult result = runNightjob(dir.path(), {.arguments = arguments});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.substr(0, 6), "usage:");
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_EQ(dir.listing(), "limit.fil\n");
  }
}

}  // namespace
}  // namespace nightjob::testing
