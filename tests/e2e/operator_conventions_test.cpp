#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "game_directory.h"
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

// Each line that stops a run for an operator's mistake is in the manual's
// DIAGNOSTICS, and the unit waits for the clock to be set.
TEST(OperatorConventions, TheManualExplainsEachLineOfAnOperatorsMistake) {
  std::string manual = sourceFile("man/nightjob.8");
  std::string diagnostics =
      manual.substr(manual.find(".SH DIAGNOSTICS"), manual.find(".SH SCHEDULING") - manual.find(".SH DIAGNOSTICS"));
  for (const char* text :
       {"\"nightjob: user.maz: missing, while \" user.bak \" holds the last backup; restore it (cp \" user.bak",
        "\"nightjob: limit.fil: its first line holds no number (\\(dq\" text \"\\(dq); a limit of 0 would free every "
        "player\"",
        "\"nightjob: daily2.fil: the last run was on \" MM\\-DD\\-YYYY \", after today (\" MM\\-DD\\-YYYY \"); is the "
        "clock right? If it is, remove daily2.fil\"",
        "owned by root but writable by its group or others; run it as the game's user", ".B <3>", ".B <4>"}) {
    EXPECT_NE(diagnostics.find(text), std::string::npos) << text;
  }
  EXPECT_NE(manual.find("A clock set ahead cannot be told from a long pause"), std::string::npos);
  EXPECT_NE(sourceFile("systemd/nightjob@.service.in").find("\nAfter=time-sync.target\n"), std::string::npos);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Each line of the example crontab, run as cron would run it on a game
// directory without limit.fil: the log gets the date and the run's lines,
// and the reason reaches the place the line promises.
TEST(OperatorConventions, EachExampleCronLineKeepsADatedLogAndTellsWhyARunFailed) {
  std::istringstream crontab(sourceFile("examples/nightjob.cron"));
  const std::regex entry("^#?30 4 \\* \\* \\* root (.*)$");
  std::vector<std::string> commands;
  for (std::string line; std::getline(crontab, line);) {
    std::smatch match;
    if (std::regex_match(line, match, entry)) commands.push_back(match[1]);
  }
  ASSERT_EQ(commands.size(), 3u);
  const std::string reason = "nightjob: limit.fil: No such file or directory\n";
  for (std::size_t which = 0; which < commands.size(); ++which) {
    SCOPED_TRACE(commands[which]);
    TempDir game;
    populateGame(game, GameKind::Typical);
    std::filesystem::remove(game / "limit.fil");
    TempDir logs;
    std::string command = replaced(commands[which], "/usr/bin/nightjob", NIGHTJOB_BINARY);
    command = replaced(command, "/srv/maze", game.path().string());
    command = replaced(command, "/var/log/nightjob.log", (logs / "nightjob.log").string());
    // The system log's place taken by standard output.
    command = replaced(command, "| logger -t nightjob", "");
    RunOptions options = gameRunOptions();
    options.wrapper = {"sh", "-c", command, "sh"};
    RunResult result = runNightjob(logs.path(), options);
    const std::string report = "\r\nFile not found in module NIGHTJOB at address ";
    if (which < 2) {
      std::string log = logs.read("nightjob.log");
      EXPECT_TRUE(std::regex_search(log, std::regex("^[A-Z][a-z][a-z] .* 1996\n"))) << log;
      EXPECT_NE(log.find("old merchant:"), std::string::npos) << log;
      EXPECT_NE(log.find(report), std::string::npos) << log;
      // Left to cron, which mails it; or after the report in the log.
      EXPECT_EQ(result.err, which == 0 ? reason : "");
      EXPECT_EQ(log.ends_with(reason), which == 1) << log;
    } else {
      EXPECT_FALSE(logs.exists("nightjob.log"));
      EXPECT_EQ(result.out.find('\r'), std::string::npos);
      EXPECT_NE(result.out.find("File not found in module NIGHTJOB"), std::string::npos) << result.out;
      EXPECT_TRUE(result.out.ends_with(reason)) << result.out;
    }
  }
}

// The manual's line for a user's own crontab is the README's.
TEST(OperatorConventions, TheManualAndTheReadmeGiveOneUserCrontabLine) {
  const std::regex userLine("(^|\n) *(30 4 \\* \\* \\* \\{[^\n]*)");
  std::string readme = sourceFile("README.md");
  std::string manual = replaced(sourceFile("man/nightjob.8"), "\\-", "-");
  std::smatch inReadme;
  std::smatch inManual;
  ASSERT_TRUE(std::regex_search(readme, inReadme, userLine));
  ASSERT_TRUE(std::regex_search(manual, inManual, userLine));
  EXPECT_EQ(inManual[2].str(), inReadme[2].str());
  EXPECT_NE(inReadme[2].str().find("/usr/local/bin/nightjob -C /srv/maze"), std::string::npos) << inReadme[2];
}

}  // namespace
}  // namespace nightjob::testing
