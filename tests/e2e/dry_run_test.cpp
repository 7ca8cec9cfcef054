// The dry run on the built binary: it changes nothing in the directory, and
// it says what a real run on a copy of the same directory then does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// The same frozen clock for every run, so a dry run and a real run draw the
// same positions.
const RunOptions kDry = {.arguments = {"--dry-run"}, .fakeTime = kGameDay};
const RunOptions kReal = {.fakeTime = kGameDay};
constexpr const char* kNothingChanged = "Dry run: nothing was changed.\r\n";

// Everything the file system says of the directory and its entries, bytes
// and time stamps included.
std::string snapshot(const std::filesystem::path& directory) {
  std::ostringstream state;
  auto describe = [&](const std::filesystem::path& path, const std::string& name) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    state << name << " mode " << std::oct << st.st_mode << std::dec << " size " << st.st_size << " inode " << st.st_ino
          << " mtime " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " ctime " << st.st_ctim.tv_sec << "."
          << st.st_ctim.tv_nsec << "\n";
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      state << in.rdbuf() << "\n";
    }
  };
  describe(directory, ".");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) describe(directory / name, name);
  return state.str();
}

// The console lines of the output, each ended by CR LF.
std::vector<std::string> consoleLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(out.substr(at, end - at));
  }
  return lines;
}

// The names a listing line gives, or none for "no player files".
std::vector<std::string> listedNames(const std::string& line) {
  std::vector<std::string> names;
  std::istringstream words(line.substr(std::string("  would delete:").size()));
  for (std::string word; words >> word;) names.push_back(word);
  if (names == std::vector<std::string>{"no", "player", "files"}) names.clear();
  return names;
}

// The names in the current directory that the run unlinked, in order, from
// an strace log; the run's own temporary files (a leading dot) left out.
std::vector<std::string> unlinkedNames(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::vector<std::string> names;
  static const std::regex unlink(R"re(unlink(?:at)?\((?:AT_FDCWD, )?"([^"]*)"[^)]*\)\s+= 0)re");
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, match, unlink) && match[1].str()[0] != '.' &&
        match[1].str().find('/') == std::string::npos) {
      names.push_back(match[1]);
    }
  }
  return names;
}

// A game directory of players to remove and to keep, with player files in
// every arrangement that the purge tells apart.
const GameFiles kArrangements = {
    .limit = "365\r\n",
    .daily = dailyFile("01-01-1996", "7", "12", "55", "81"),
    .roster = roster({rosterRecord("Rogue", "01-15-1995"),     // slot 1: removed, files of slot 10 stay
                      rosterRecord("Gandalf", "01-01-1993"),   // slot 2: removed, four files
                      rosterRecord("Stays", "12-01-1995"),     // slot 3: kept with its files
                      rosterRecord("Nonesuch", "01-01-1990"),  // slot 4: a name of a vacant slot
                      rosterRecord("Old Tom", "03-15-1992"),   // slot 5: too old, names in capitals
                      rosterRecord("None", "01-01-1996"),      // slot 6: vacant
                      rosterRecord("Ghost", "06-01-1994"),     // slot 7: no 7_1.maz, so 7_2.maz stays
                      rosterRecord("Bram", "01-01-1990")}),    // slot 8: no files at all
    .playerFiles = {"1_1.maz", "10_1.maz", "1.plr", "2_1.maz", "2_2.maz", "2_3.dat", "2.plr", "3_1.maz", "3.plr",
                    "4_1.maz", "5_1.MAZ", "5_2.Maz", "5.PLR", "7_2.maz", "7.plr", ".2_9.maz"},
};

TEST(DryRun, ChangesNothingAndNamesWhatARealRunThenDeletes) {
  TempDir dir;
  populateGame(dir, kArrangements);
  // The real run's directory is made file by file as the dry run's, so the
  // two list in one order on any file system (tmpfs lists newest first).
  TempDir copy;
  populateGame(copy, kArrangements);
  std::string before = snapshot(dir.path());

  RunResult dry = runNightjob(dir.path(), kDry);
  ASSERT_EQ(dry.exitStatus, 0) << dry.out;
  EXPECT_EQ(snapshot(dir.path()), before);
  EXPECT_EQ(dry.err, "");

  TempDir traces;
  RunOptions real = kReal;
  real.wrapper = {NIGHTJOB_STRACE, "-f", "-e", "trace=unlink,unlinkat", "-o", (traces / "log").string()};
  RunResult done = runNightjob(copy.path(), real);
  ASSERT_EQ(done.exitStatus, 0) << done.out;

  // The dry run's output is the real run's, with a listing after every
  // removal line and the last line added.
  std::vector<std::string> lines = consoleLines(dry.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back() + "\r\n", kNothingChanged);
  std::string withoutListings;
  std::vector<std::vector<std::string>> listings;
  // The files no slot claims once the night is done: those of the vacant
  // slots 4 and 10, and Ghost's 7_2.maz, which the pattern never reaches.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Unclaimed player files, kept: 4_1.maz 7_2.maz 10_1.maz");
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].starts_with("  would delete:")) {
      ASSERT_GT(i, 0u);
      EXPECT_TRUE(lines[i - 1].starts_with("Removed: ")) << lines[i - 1];
      listings.push_back(listedNames(lines[i]));
    } else {
      withoutListings += lines[i] + "\r\n";
      if (lines[i].starts_with("Removed: ")) {
        EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1].starts_with("  would delete:")) << lines[i];
      }
    }
  }
  EXPECT_EQ(withoutListings, done.out);

  // Slot by slot, in the order of deletion: what the real run unlinked.
  ASSERT_EQ(listings.size(), 5u) << dry.out;  // slots 1, 2, 5, 7 and 8
  std::vector<std::string> allListed;
  for (const auto& listing : listings) allListed.insert(allListed.end(), listing.begin(), listing.end());
  EXPECT_EQ(allListed, unlinkedNames(traces / "log"));
  auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(sorted(listings[0]), sorted({"1_1.maz", "1.plr"}));
  EXPECT_EQ(sorted(listings[1]), sorted({"2_1.maz", "2_2.maz", "2_3.dat", "2.plr"}));
  EXPECT_EQ(listings[1].back(), "2.plr");  // the pattern's files come first
  EXPECT_EQ(sorted(listings[2]), sorted({"5_1.MAZ", "5_2.Maz", "5.PLR"}));
  EXPECT_EQ(listings[3], std::vector<std::string>{"7.plr"});
  EXPECT_EQ(listings[4], std::vector<std::string>{});
  EXPECT_NE(dry.out.find("\r\n  would delete: no player files\r\n"), std::string::npos);
  for (const std::string& name : allListed) EXPECT_FALSE(std::filesystem::exists(copy / name)) << name;
  for (const char* kept : {"10_1.maz", "3_1.maz", "3.plr", "4_1.maz", "7_2.maz", ".2_9.maz"}) {
    EXPECT_TRUE(copy.exists(kept)) << kept;
  }
}

TEST(DryRun, MissingDailyStateAndRosterAreReadAsDefaultsAndNotMade) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  TempDir copy;
  copy.write("limit.fil", "30\r\n");
  std::string before = snapshot(dir.path());

  RunOptions shortOption = kDry;
  shortOption.arguments = {"-n"};
  RunResult dry = runNightjob(dir.path(), shortOption);
  ASSERT_EQ(dry.exitStatus, 0) << dry.out;
  EXPECT_EQ(snapshot(dir.path()), before);
  EXPECT_EQ(dir.listing(), "limit.fil\n");

  // The default state's 7s, the roster "created": the real run's lines exactly.
  RunResult done = runNightjob(copy.path(), kReal);
  ASSERT_EQ(done.exitStatus, 0);
  EXPECT_NE(done.out.find("old merchant: 7 \r\n"), std::string::npos) << done.out;
  EXPECT_TRUE(done.out.ends_with("Creating User.maz file\r\n")) << done.out;
  EXPECT_EQ(dry.out, done.out + kNothingChanged);
}

TEST(DryRun, EndsWithTheFailureReportOfTheRealRun) {
  struct Case {
    const char* what;
    const char* report;
    void (*prepare)(const TempDir&);
  };
  const Case cases[] = {
      {"no limit.fil", "File not found", [](const TempDir& dir) { std::filesystem::remove(dir / "limit.fil"); }},
      {"a damaged daily2.fil", "Input past end of file",
       [](const TempDir& dir) { dir.write("daily2.fil", "01-01-1996\r\n 7 \r\n"); }},
      {"a read-only daily2.fil", "Path/File access error",
       [](const TempDir& dir) { std::filesystem::permissions(dir / "daily2.fil", std::filesystem::perms(0444)); }},
      {"a read-only roster", "Path/File access error",
       [](const TempDir& dir) { std::filesystem::permissions(dir / "user.maz", std::filesystem::perms(0444)); }},
      {"a read-only player file", "Path/File access error",
       [](const TempDir& dir) { std::filesystem::permissions(dir / "2_2.maz", std::filesystem::perms(0400)); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    populateGame(dir, kArrangements);
    c.prepare(dir);
    TempDir copy;
    populateGame(copy, kArrangements);
    c.prepare(copy);
    std::string before = snapshot(dir.path());

    RunResult dry = runNightjob(dir.path(), kDry);
    EXPECT_EQ(dry.exitStatus, 1) << c.what;
    EXPECT_TRUE(maskAddresses(dry.out).ends_with(maskedReport(c.report))) << c.what << ":\n" << dry.out;
    EXPECT_EQ(snapshot(dir.path()), before) << c.what;

    // The real run fails at the same call, with the same lines before it;
    // a failure in a slot's deletes cuts its listing short too.
    RunResult done = runNightjob(copy.path(), kReal);
    EXPECT_EQ(done.exitStatus, 1) << c.what;
    std::string expected =
        std::regex_replace(dry.out, std::regex("(  would delete|Unclaimed player files, kept):[^\r]*\r\n"), "");
    EXPECT_EQ(expected, done.out) << c.what;
  }
}

TEST(DryRun, OnTheExampleDataARealRunAfterwardsRemovesWhatItNamed) {
  TempDir dir;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(NIGHTJOB_SOURCE_DIR) / "examples/data")) {
    std::filesystem::copy(entry.path(), dir / entry.path().filename().string());
  }
  // The night the example directory is a snapshot of.
  const RunOptions night = {.fakeTime = "2026-12-22 23:30:00"};
  RunOptions dryNight = night;
  dryNight.arguments = {"-n"};
  std::vector<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    before.push_back(entry.path().filename().string());
  }
  std::string listing = dir.listing();

  RunResult dry = runNightjob(dir.path(), dryNight);
  ASSERT_EQ(dry.exitStatus, 0) << dry.out;
  EXPECT_EQ(dir.listing(), listing);
  std::vector<std::string> named;
  int removals = 0;
  for (const std::string& line : consoleLines(dry.out)) {
    removals += line.starts_with("Removed: ");
    if (line.starts_with("  would delete:")) {
      for (const std::string& name : listedNames(line)) named.push_back(name);
    }
  }
  EXPECT_GT(removals, 0);

  RunResult done = runNightjob(dir.path(), night);
  ASSERT_EQ(done.exitStatus, 0) << done.out;
  int realRemovals = 0;
  for (const std::string& line : consoleLines(done.out)) realRemovals += line.starts_with("Removed: ");
  EXPECT_EQ(realRemovals, removals);
  std::vector<std::string> gone;
  for (const std::string& name : before) {
    if (!dir.exists(name)) gone.push_back(name);
  }
  std::sort(named.begin(), named.end());
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(gone, named);
}

// Every byte a file name may hold, sixteen values to a slot: each freed
// slot's listing names the file as --list does, in either locale, so no
// byte of a name reaches the output as a control.
TEST(DryRun, ItsListingsWriteFileNamesAsTheListDoes) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  std::map<int, std::string> records;
  for (int slot = 1; slot <= 16; ++slot) {
    records[slot] = rosterRecord("Gone" + std::to_string(slot), "01-01-1995");
    std::string name = std::to_string(slot) + "_";
    for (int value = (slot - 1) * 16; value < slot * 16; ++value) {
      if (value != 0 && value != '/') name += static_cast<char>(value);
    }
    dir.write(name, "player file");
    dir.write(std::to_string(slot) + "_1.maz", "player file");
  }
  dir.write("user.maz", rosterOfSlots(records, "01-01-1980"));
  // A file of a vacant slot, which no slot claims.
  dir.write("20_\x01\\\x81.x", "left behind");
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    RunOptions options = kDry;
    options.environment = {{"LC_ALL", locale}};
    RunResult dry = runNightjob(dir.path(), options);
    ASSERT_EQ(dry.exitStatus, 0) << dry.err;
    options.arguments = {"--list"};
    RunResult listed = runNightjob(dir.path(), options);
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;

    std::vector<std::string> listings;
    std::string unclaimed;
    std::istringstream lines(dry.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("  would delete: ")) listings.push_back(line);
      // Without the CR of the console's line end.
      if (line.starts_with("Unclaimed player files, kept: ")) unclaimed = line.substr(30, line.size() - 31);
    }
    ASSERT_EQ(listings.size(), 16u) << dry.out;
    EXPECT_EQ(unclaimed + "\n", listed.out.substr(listed.out.rfind("unclaimed player files: ") + 24)) << dry.out;
    EXPECT_EQ(unclaimed, std::string(locale) == "C" ? "20_\\x01\\\\\\x81.x" : "20_\\x01\\\\\u00FC.x");
    std::istringstream rows(listed.out);
    std::string row;
    std::getline(rows, row);  // the header
    for (int slot = 1; slot <= 16; ++slot) {
      SCOPED_TRACE(slot);
      ASSERT_TRUE(std::getline(rows, row));
      // N_1.maz goes last; the listing shows the files sorted, where the
      // name with the bytes may come first or last.
      const std::string probed = std::to_string(slot) + "_1.maz";
      std::string shown = listings[static_cast<std::size_t>(slot - 1)];
      ASSERT_TRUE(shown.ends_with("\r") && shown.substr(0, shown.size() - 1).ends_with(" " + probed)) << shown;
      shown = shown.substr(16, shown.size() - 17 - probed.size() - 1);
      std::string column = row.substr(row.find("removed by the next run  ") + 25);
      std::string listedName = column.starts_with(probed + " ") ? column.substr(probed.size() + 1)
                                                                : column.substr(0, column.size() - probed.size() - 1);
      EXPECT_EQ(shown, listedName);
      for (char c : shown) {
        auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && (byte < 0x80 || std::string(locale) != "C")) << shown;
      }
    }
  }
}

TEST(DryRun, HelpAndUsageNameTheOption) {
  TempDir dir;
  RunResult help = runNightjob(dir.path(), {.arguments = {"--help"}});
  EXPECT_NE(help.out.find("-n, --dry-run"), std::string::npos) << help.out;
  RunResult twice = runNightjob(dir.path(), {.arguments = {"-n", "--dry-run"}});
  EXPECT_EQ(twice.exitStatus, 2);
  EXPECT_NE(twice.err.find("--dry-run"), std::string::npos) << twice.err;
  EXPECT_EQ(dir.listing(), "");
}

}  // namespace
}  // namespace nightjob::testing
