/*
 * Runs the nightjob binary with different command lines, each time in a new temporary directory,
 * so no case sees what another left behind. Help and version text must end with status 0, or 1
 * when it cannot be written, and other arguments with 2. Some cases also compare the directory's
 * listing afterwards, to show that the run made no file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"
#include "version.h"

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

TEST(CommandLine, VersionIsTheProjectVersion) {
  TempDir dir;
  std::string out = runNightjob(dir.path(), {.arguments = {"--version"}}).out;
  // Takes the first line with its newline. Without a newline, npos + 1 wraps to 0 and the empty
  // result fails the comparison.
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), std::string("nightjob ") + kProgramVersion + "\n");
}

TEST(CommandLine, HelpNamesEveryFileARunTouchesAndTheExitStatuses) {
  TempDir dir;
  std::string help = runNightjob(dir.path(), {.arguments = {"--help"}}).out;
  for (const char* text : {"daily2.fil", "user.maz", "user.bak", "limit.fil", "N_1.maz", "N_*.*", "N.plr", "COMSPEC",
                           "/bin/sh", "0 normal end", "1 failure report", "2 usage error", "75 another run"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  std::istringstream lines(help);
  // getline drops the newline, so 79 counts the visible bytes alone.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(CommandLine, OptionTextThatCannotBeWrittenIsAnError) {
  for (const char* option : {"--help", "--version"}) {
    TempDir dir;
    // Writes to /dev/full fail with ENOSPC, and exec leaves the program's own exit status as the
    // result.
    RunResult result =
        runNightjob(dir.path(), {.arguments = {option}, .wrapper = {"sh", "-c", "exec \"$0\" \"$@\" > /dev/full"}});
    EXPECT_EQ(result.exitStatus, 1) << option;
    EXPECT_EQ(result.err, std::string("nightjob: standard output: ") + std::strerror(ENOSPC) + "\n") << option;
  }
}

TEST(CommandLine, AnythingElseIsAUsageErrorThatTouchesNothing) {
  // "--versio" shows that a shortened option is not accepted.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-x"}, {"run"}, {"--versio"}, {""}}) {
    TempDir dir;
    dir.write("limit.fil", "30\r\n");
    RunResult result = runNightjob(dir.path(), {.arguments = arguments});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.substr(0, 10), "nightjob: ");
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_EQ(dir.listing(), "limit.fil\n");
  }
}

}  // namespace
}  // namespace nightjob::testing
