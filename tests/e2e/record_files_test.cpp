/*
 * Runs nightjob on small game directories and checks how it reads, rewrites and deletes files.
 * Each test builds a roster with `roster`, places it through `gameOf` and `populateGame`, runs the
 * program once per directory state and then inspects the output and the files left behind. Where
 * the system calls themselves matter, `tracedRun` puts strace around the run, either to return its
 * log for matching line by line or to make a chosen write fail.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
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

constexpr int kSlots = 50;

// A roster of vacant slots, with the given players in their slots. Players
// last on before 1993 are always removed; those of 2000 stay under the
// limit that `gameOf` sets.
std::string roster(const std::map<int, std::string>& players) { return rosterOfSlots(players, "01-01-2000"); }

// Slots count from 1 and records are 30 bytes, so slot 3 is bytes 60 to 89. A roster too short to
// reach the slot makes `substr` throw rather than return an empty record.
std::string slotOf(const std::string& rosterBytes, int slot) {
  return rosterBytes.substr(static_cast<std::size_t>(slot - 1) * 30, 30);
}

// A game directory of that roster (none when empty).
GameFiles gameOf(const std::string& rosterBytes) {
  // The daily file keeps its capital D through a run; the expected listing further down relies on
  // that spelling.
  return {.limit = "99999\r\n",
          .daily = "01-01-1996\r\n7\r\n11\r\n12\r\n13\r\n",
          .roster = rosterBytes,
          .dailyName = "Daily2.fil"};
}

// A file that cannot be opened gives an empty string, so a missing trace shows up as a failed
// match in the caller.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a log, each ended by LF.
std::vector<std::string> logLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs nightjob under strace (the run's own process only), with the log
// read back.
std::string tracedRun(const TempDir& dir, const std::vector<std::string>& straceOptions, RunResult& result) {
  // The log goes to a directory of its own, so it never counts among the game's files.
  TempDir logs;
  std::vector<std::string> wrapper = {NIGHTJOB_STRACE, "-o", (logs / "trace").string()};
  wrapper.insert(wrapper.end(), straceOptions.begin(), straceOptions.end());
  result = runNightjob(dir.path(), {.wrapper = wrapper});
  return readAll(logs / "trace");
}

// Finds the open of the roster, takes its descriptor from the log, then holds every call that
// names the roster up to the matching close against the one permitted form.
TEST(RecordFiles, TheRosterPassIsFiftyReadsAndFiftyWritesOfThirtyBytesAndNothingElse) {
  TempDir dir;
  populateGame(
      dir, gameOf(roster({{3, rosterRecord("Gone Player", "01-01-1990")}, {9, rosterRecord("Kept", "01-01-2000")}})));
  dir.write("3_1.maz", "");
  dir.write("3.plr", "");
  RunResult result;
  std::string trace = tracedRun(dir, {}, result);
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;

  std::vector<std::string> lines = logLines(trace);
  // Requiring O_RDWR passes over any read-only open of the same file; the captured number is the
  // descriptor.
  static const std::regex rosterOpen(R"re(^openat\(AT_FDCWD, "user\.maz", O_RDWR[^)]*\) += (\d+)$)re");
  std::size_t first = 0;
  std::string fd;
  for (; first < lines.size(); ++first) {
    std::smatch match;
    if (std::regex_match(lines[first], match, rosterOpen)) {
      fd = match[1];
      break;
    }
  }
  ASSERT_FALSE(fd.empty()) << "the roster was never opened for reading and writing";
  // Group 1 is the call and group 2 the offset. The result must be 30 too, so a short transfer
  // does not match.
  const std::regex transfer("^(pread64|pwrite64)\\(" + fd + ", .*, 30, (\\d+)\\) += 30$");
  const std::regex rosterClose("^close\\(" + fd + "\\) += 0$");
  // Before slot 1 the open file is asked what it is and how long.
  const std::regex rosterCheck("^(fstat|newfstatat)\\(" + fd + ", .*\\) += 0$");
  int checks = 0;
  // The bracket and comma keep descriptor 3 from matching 13 or 30.
  const std::string onRoster = "(" + fd + ",";
  int reads = 0;
  int writes = 0;
  long expectedOffset = 0;
  std::size_t at = first + 1;
  for (; at < lines.size() && !std::regex_match(lines[at], rosterClose); ++at) {
    const std::string& line = lines[at];
    bool namesRoster = line.find(onRoster) != std::string::npos || line.find("\"user.maz\"") != std::string::npos;
    if (!namesRoster) continue;
    // Status calls are accepted only until the first read; a later one falls through to the
    // assertion below and fails.
    if (reads == 0 && std::regex_match(line, rosterCheck)) {
      ++checks;
      continue;
    }
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, transfer)) << "not a record transfer: " << line;
    // Slot by slot: a read, then the write of the same record.
    bool isRead = match[1] == "pread64";
    // The offset moves on only after a write, so a slot's read and write must share it: 0 for slot
    // 1, 30 for slot 2, 1470 for slot 50.
    EXPECT_EQ(std::stol(match[2]), expectedOffset) << line;
    if (isRead) {
      ++reads;
    } else {
      ++writes;
      expectedOffset += 30;
    }
  }
  // Running out of lines means no close was seen, and the counts below would then cover an
  // unbounded stretch.
  ASSERT_LT(at, lines.size()) << "the roster was never closed";
  EXPECT_EQ(reads, 50);
  EXPECT_EQ(writes, 50);
  EXPECT_LE(checks, 2);
  EXPECT_FALSE(dir.exists("3_1.maz"));
  EXPECT_FALSE(dir.exists("3.plr"));
}

// With 50 players to remove, a directory scan per slot would show as up to 50 listings among the
// unrelated files.
TEST(RecordFiles, ARunAmongAHundredThousandFilesReadsTheDirectoryAtMostOnce) {
  TempDir dir;
  std::map<int, std::string> players;
  for (int slot = 1; slot <= kSlots; ++slot) players[slot] = rosterRecord("Old " + std::to_string(slot), "01-01-1990");
  populateGame(dir, gameOf(roster(players)));
  for (int slot = 1; slot <= kSlots; ++slot) {
    for (const char* suffix : {"_1.maz", "_2.dat", ".plr"}) dir.write(std::to_string(slot) + suffix, "");
  }
  for (int i = 0; i < 100'000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "other%06d.dat", i);
    int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }

  RunResult result;
  std::string trace = tracedRun(dir, {"-e", "trace=openat,getdents64"}, result);
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  // A listing is an open of a directory whose descriptor is then read; a
  // directory opened only to be flushed is not one.
  static const std::regex directoryOpen(R"re(^openat\(.*O_DIRECTORY.*\) += (\d+)$)re");
  static const std::regex directoryRead(R"re(^getdents64\((\d+),)re");
  // Keyed by descriptor number, which the system reuses after a close. An open resets the entry,
  // so several getdents64 calls on one open count as one listing, while a reopened directory
  // counts again.
  std::map<std::string, bool> readSinceOpen;
  int listings = 0;
  for (const std::string& line : logLines(trace)) {
    std::smatch match;
    if (std::regex_match(line, match, directoryOpen)) {
      readSinceOpen[match[1]] = false;
    } else if (std::regex_search(line, match, directoryRead) && !readSinceOpen[match[1]]) {
      readSinceOpen[match[1]] = true;
      ++listings;
    }
  }
  EXPECT_LE(listings, 1) << "the directory was read " << listings << " times";

  std::string after = dir.read("user.maz");
  for (int slot = 1; slot <= kSlots; ++slot) EXPECT_EQ(slotOf(after, slot).substr(0, 4), "None") << slot;
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++left;
  }
  // The 150 player files must be gone as well, or the total would be higher.
  EXPECT_EQ(left, 100'000u + 4);  // limit.fil, Daily2.fil, user.maz, user.bak
}

TEST(RecordFiles, ADirectoryInPlaceOfTheRosterFailsAtItsOpen) {
  TempDir dir;
  populateGame(dir, gameOf(""));
  std::filesystem::create_directory(dir / "user.maz");
  RunResult result = runNightjob(dir.path());
  EXPECT_EQ(result.exitStatus, 1);
  // A directory under the roster's name must not be taken for a missing roster.
  EXPECT_EQ(result.out.find("Creating User.maz file"), std::string::npos);
  EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport("Path/File access error"))) << result.out;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "user.maz"));
}

TEST(RecordFiles, TheSlotPatternDeletesOnlyThatSlotsOrdinaryFiles) {
  TempDir dir;
  populateGame(dir, gameOf(roster({{5, rosterRecord("Gone Player", "01-01-1990")}})));
  // Slot 5 owns 5_1.MAZ, 5_A.DAT and 5.plr. The name 15_1.MAZ merely ends like one of them,
  // .5_2.MAZ starts with a dot, and 5_D.MAZ below fits by name but is a directory.
  for (const char* name : {"5_1.MAZ", "5_A.DAT", "15_1.MAZ", ".5_2.MAZ", "5.plr"}) dir.write(name, "x");
  std::filesystem::create_directory(dir / "5_D.MAZ");
  RunResult result = runNightjob(dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_EQ(dir.listing(), ".5_2.MAZ\n15_1.MAZ\n5_D.MAZ\nDaily2.fil\nlimit.fil\nuser.bak\nuser.maz\n");
}

TEST(RecordFiles, AFullDiskAtARecordWriteKeepsTheSlotsWrittenBefore) {
  TempDir dir;
  std::string before = roster({{1, rosterRecord("Gone", "01-01-1990")}, {2, rosterRecord("Also Gone", "01-01-1990")}});
  populateGame(dir, gameOf(before));
  RunResult result;
  // Only the second pwrite64 fails. Slot 1 is already vacated by the first, so slot 2 keeps its
  // player although that one was due for removal too.
  tracedRun(dir, {"-e", "trace=pwrite64", "-e", "inject=pwrite64:error=ENOSPC:when=2"}, result);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport("Disk full"))) << result.out;
  std::string after = dir.read("user.maz");
  EXPECT_EQ(slotOf(after, 1).substr(0, 4), "None");
  EXPECT_EQ(after.substr(30), before.substr(30));
}

TEST(RecordFiles, AShellThatCannotBeExecutedStopsTheRunAtTheBackup) {
  TempDir dir;
  TempDir elsewhere;
  elsewhere.write("not-a-program", "just text");
  std::string before = roster({{1, rosterRecord("Gone", "01-01-1990")}});
  // One path does not exist and the other is a file of plain text; both must end in the same
  // report.
  for (std::string shell : {std::string("/no/such/command.com"), (elsewhere / "not-a-program").string()}) {
    populateGame(dir, gameOf(before));
    RunResult result = runNightjob(dir.path(), {.environment = {{"COMSPEC", shell}}});
    EXPECT_EQ(result.exitStatus, 1) << shell;
    EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport("Illegal function call"))) << shell << result.out;
    EXPECT_FALSE(dir.exists("user.bak")) << shell;
    // The purge must not start without a backup, so the outdated player is still in the roster.
    EXPECT_EQ(dir.read("user.maz"), before) << shell;
  }
}

}  // namespace
}  // namespace nightjob::testing
