#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"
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
  std::istringstream crontab(sourceFile("examples/nightjob.cron.in"));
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
    std::string command = replaced(commands[which], "@NIGHTJOB_INSTALLED_BINDIR@/nightjob", NIGHTJOB_BINARY);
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

// The option names a text gives, such as "-n", "--directory" and "--":
// each word of `text` that is an option, "-CDIR" and "--directory=DIR" by
// their options' names.
std::set<std::string> optionNames(const std::string& text) {
  static const std::regex option(R"re((?:^|[\s,\[`(])(-[A-Za-z]|--[a-z][a-z-]*|--)(?=[\s,=\]`)]|DIR|$))re");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// --help, the manual's OPTIONS and the README's table of options name the
// same options, every one the program takes, and give the same usage line.
TEST(OperatorConventions, HelpTheManualAndTheReadmeAgreeOnEveryOption) {
  const std::set<std::string> taken = {"-n",     "--dry-run", "-C",        "--directory", "--list",
                                       "--json", "--help",    "--version", "--"};
  TempDir dir;
  std::istringstream help(runNightjob(dir.path(), {.arguments = {"--help"}}).out);
  std::string helpOptions;
  for (std::string line; std::getline(help, line);) {
    if (line.rfind("  -", 0) == 0) helpOptions += line.substr(0, line.find("  ", 2)) + "\n";
  }
  EXPECT_EQ(optionNames(helpOptions), taken) << helpOptions;

  std::string manual = replaced(sourceFile("man/nightjob.8"), "\\-", "-");
  for (const char* font : {"\\fB", "\\fI", "\\fP"}) manual = replaced(manual, font, " ");
  std::size_t options = manual.find(".SH OPTIONS");
  ASSERT_NE(options, std::string::npos);
  std::istringstream section(manual.substr(options, manual.find(".SH ", options + 1) - options));
  std::string manualOptions;
  bool tagged = false;
  for (std::string line; std::getline(section, line);) {
    if (tagged) manualOptions += line + "\n";
    tagged = line == ".TP";
  }
  EXPECT_EQ(optionNames(manualOptions), taken) << manualOptions;

  std::istringstream readme(sourceFile("README.md"));
  std::string readmeOptions;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("| `-", 0) == 0) readmeOptions += line.substr(0, line.find(" |", 2)) + "\n";
  }
  EXPECT_EQ(optionNames(readmeOptions), taken) << readmeOptions;

  const std::string usage = "nightjob [-n] [-C DIR] [--list [--json]] [--help] [--version]";
  TempDir other;
  EXPECT_EQ(runNightjob(other.path(), {.arguments = {"-x"}}).err,
            "nightjob: unknown argument '-x'; usage: " + usage + "\n");
  EXPECT_NE(runNightjob(other.path(), {.arguments = {"--help"}}).out.find("Usage: " + usage + "\n"), std::string::npos);
  EXPECT_NE(manual.find("usage: " + usage), std::string::npos);
  EXPECT_NE(sourceFile("README.md").find("usage: " + usage), std::string::npos);
}

// What the bash completion offers for the words typed so far, the cursor
// in the last: one "[word]" for each.
std::string completed(const std::filesystem::path& directory, const std::vector<std::string>& words) {
  std::string command = "cd " + shellQuote(directory.string()) + " && bash --norc -c " +
                        shellQuote(
                            "source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _nightjob; "
                            "printf '[%s]' \"${COMPREPLY[@]}\"") +
                        " " + shellQuote(std::string(NIGHTJOB_SOURCE_DIR) + "/completions/nightjob");
  for (const std::string& word : words) command += " " + shellQuote(word);
  return commandOutput(command);
}

TEST(OperatorConventions, TheBashCompletionOffersTheOptionsAndADirectoryAfterC) {
  const std::string file = std::string(NIGHTJOB_SOURCE_DIR) + "/completions/nightjob";
  EXPECT_EQ(
      commandOutput("bash --norc -c " + shellQuote("source \"$0\"; complete -p nightjob") + " " + shellQuote(file)),
      "complete -F _nightjob nightjob\n");
  TempDir dir;
  std::filesystem::create_directory(dir / "game one");
  std::filesystem::create_directory(dir / "games");
  dir.write("gamefile", "not a directory");
  struct Case {
    std::vector<std::string> words;
    std::string offered;
  };
  for (const Case& c : {
           Case{{"nightjob", ""}, "[-n][--dry-run][-C][--directory][--list][--help][--version][--]"},
           Case{{"nightjob", "--l"}, "[--list]"},
           Case{{"nightjob", "--list", "--"}, "[--directory][--json][--help][--version][--]"},
           Case{{"nightjob", "-n", "-"}, "[-C][--directory][--help][--version][--]"},
           Case{{"nightjob", "-C", "/srv", "-"}, "[-n][--dry-run][--list][--help][--version][--]"},
           Case{{"nightjob", "-C", "g"}, "[game one][games]"},
           Case{{"nightjob", "--directory", "game"}, "[game one][games]"},
           Case{{"nightjob", "--directory", "=", "games"}, "[games]"},
           Case{{"nightjob", "--directory=g"}, "[--directory=game one][--directory=games]"},
           Case{{"nightjob", "-Cgames"}, "[-Cgames]"},
           Case{{"nightjob", "--", ""}, "[]"},
       }) {
    std::string typed;
    for (const std::string& word : c.words) typed += "[" + word + "]";
    SCOPED_TRACE(typed);
    std::string offered = completed(dir.path(), c.words);
    // Directories come in the order the file system lists them.
    std::set<std::string> got;
    std::set<std::string> wanted;
    for (auto [text, names] : {std::pair{offered, &got}, std::pair{c.offered, &wanted}}) {
      for (std::size_t at = 0; (at = text.find('[', at)) != std::string::npos; ++at) {
        names->insert(text.substr(at + 1, text.find(']', at) - at - 1));
      }
    }
    EXPECT_EQ(got, wanted) << offered;
  }
}

// What `command` prints on standard output and standard error, CR dropped
// as a terminal shows it, when sh runs it on the demo's night in a
// directory holding a fresh copy of examples/data, with the built nightjob
// and jq first on PATH.
std::string onTheExampleData(const std::string& command) {
  TempDir dir;
  std::filesystem::create_directory(dir / "examples");
  std::filesystem::copy(std::string(NIGHTJOB_SOURCE_DIR) + "/examples/data", dir / "examples/data",
                        std::filesystem::copy_options::recursive);
  RunOptions options{.fakeTime = "2026-12-22 23:30:00", .environment = {{"TZ", "UTC0"}, {"LC_ALL", "C.UTF-8"}}};
  const char* path = std::getenv("PATH");
  options.environment["PATH"] = std::filesystem::path(NIGHTJOB_BINARY).parent_path().string() + ":" +
                                std::filesystem::path(NIGHTJOB_JQ).parent_path().string() + ":" +
                                (path != nullptr ? path : "/usr/bin:/bin");
  options.wrapper = {"sh", "-c", "exec 2>&1; " + command, "sh"};
  std::string out = runNightjob(dir.path(), options).out;
  return replaced(out, "\r", "");
}

// Every sample of the README, a ```console block, is what its commands
// print: each "$ " line, run in turn on one copy of the example data, is
// followed by exactly its output.
TEST(OperatorConventions, EverySampleOfTheReadmeIsWhatTheExampleDataGives) {
  std::istringstream readme(sourceFile("README.md"));
  int samples = 0;
  std::string line;
  while (std::getline(readme, line)) {
    if (line != "```console") continue;
    ++samples;
    // The commands of the block joined, each after an echo of a marker
    // line, and the block as the marked output should read.
    std::string script;
    std::string expected;
    for (std::getline(readme, line); readme && line != "```"; std::getline(readme, line)) {
      if (line.rfind("$ ", 0) == 0) {
        script += "echo " + shellQuote(line) + "; " + line.substr(2) + "\n";
      }
      expected += line + "\n";
    }
    SCOPED_TRACE(expected);
    EXPECT_EQ(onTheExampleData(script), expected);
  }
  EXPECT_GE(samples, 3);
}

// The manual's jq example, run on the listing of the example data, gives
// the players longest away first.
TEST(OperatorConventions, TheManualsJqExampleSortsThePlayersByTheirLastDay) {
  std::istringstream manual(replaced(replaced(sourceFile("man/nightjob.8"), "\\-", "-"), "\\(aq", "'"));
  std::string example;
  for (std::string line; std::getline(manual, line);) {
    if (line.find("sort_by(.last_on_iso)") != std::string::npos) example = line;
  }
  ASSERT_EQ(example.rfind("nightjob -C /srv/maze --list --json | jq ", 0), 0u) << example;
  EXPECT_EQ(onTheExampleData(replaced(example, "/srv/maze", "examples/data")),
            "Old Tom\nGandalf the Grey\nBram\nMira\nXyzzy\nRogue\nZarina\nKetil\n");
}

}  // namespace
}  // namespace nightjob::testing
