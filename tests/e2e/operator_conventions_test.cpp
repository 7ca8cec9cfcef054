#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "run_binary.h"
#include "temp_dir.h"
#include "version.h"

namespace nightjob::testing {
namespace {

std::string sourceFile(const char* name) {
  std::ifstream file(std::string(NIGHTJOB_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(OperatorConventions, VersionNamesTheHolderTheLicenceAndNoWarranty) {
  TempDir dir;
  RunResult result = runNightjob(dir.path(), {.arguments = {"--version"}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, std::string("nightjob ") + kProgramVersion +
                            "\n"
                            "Copyright (C) 2026 The nightjob authors\n"
                            "License: MIT\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n");
  std::string license = sourceFile("LICENSE");
  EXPECT_EQ(license.rfind("MIT License\n\nCopyright (c) 2026 The nightjob authors\n", 0), 0u) << license;
}

// The removal lines overwrite each other on a terminal, and a run from cron
// leaves no date of its own: help and manual say what to do about both.
TEST(OperatorConventions, HelpAndManualTellHowToSeeEveryRemovalAndKeepADatedLog) {
  TempDir dir;
  std::string help = runNightjob(dir.path(), {.arguments = {"--help"}}).out;
  std::string manual = sourceFile("man/nightjob.8");
  for (const char* text : {"nightjob -n | cat", "{ date; nightjob; } >>log"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  for (const char* text : {"nightjob \\-n | cat", "{ date; nightjob; } >>log"}) {
    EXPECT_NE(manual.find(text), std::string::npos) << text;
  }
  EXPECT_NE(help.find("nightjob(8)"), std::string::npos);
  EXPECT_EQ(manual.rfind(".TH NIGHTJOB 8 ", 0), 0u);
  std::string seeAlso = manual.substr(manual.find(".SH SEE ALSO"));
  for (const char* page : {".BR cron (8)", ".BR crontab (5)", ".BR systemd.timer (5)", ".BR flock (1)"}) {
    EXPECT_NE(seeAlso.find(page), std::string::npos) << page;
  }
}

}  // namespace
}  // namespace nightjob::testing
