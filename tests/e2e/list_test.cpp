// --list: the roster as the next run judges it, one line per occupied slot
// and a count line on standard output, read under the run's rules and
// changing nothing; the directory's lock taken shared and released before
// the first line; a failure is one line on standard error and exit 1.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "data_files.h"
#include "faketime_memory.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

RunOptions listOptions() {
  RunOptions options = gameRunOptions();
  options.arguments = {"--list"};
  return options;
}

// The names "  would delete:" gives for each slot a dry run of a copy of
// the typical game frees, in slot order.
std::vector<std::string> dryRunDeletions() {
  TempDir copy;
  populateGame(copy, GameKind::Typical);
  RunOptions options = gameRunOptions();
  options.arguments = {"-n"};
  std::istringstream out(runNightjob(copy.path(), options).out);
  std::vector<std::string> names;
  const std::string prefix = "  would delete: ";
  for (std::string line; std::getline(out, line);) {
    if (line.rfind(prefix, 0) == 0) names.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
  }
  return names;
}

TEST(List, ATypicalGameShowsEachOccupiedSlotAsTheNextRunJudgesIt) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  const Snapshot before = snapshotOf(dir);
  RunResult result = runNightjob(dir.path(), listOptions());
  std::vector<std::string> freed = dryRunDeletions();
  ASSERT_EQ(freed.size(), 4u);

  std::string expected;
  auto staying = [&](int slot, const std::string& files = "") {
    int day = 10 + slot % 10;
    char line[120];
    std::snprintf(line, sizeof line, "%2d  %-20s  02-%02d-1996  %7d  %d days left", slot,
                  ("Player" + std::to_string(slot)).c_str(), day, 19 - day, 30 - (19 - day));
    expected += line + (files.empty() ? "" : "  " + files) + "\n";
  };
  auto removed = [&](int slot, const char* lastOn, int figure, const std::string& files) {
    char line[120];
    std::snprintf(line, sizeof line, "%2d  %-20s  %s  %7d  removed by the next run  ", slot,
                  ("Player" + std::to_string(slot)).c_str(), lastOn, figure);
    expected += line + files + "\n";
  };
  staying(1);
  removed(3, "01-15-1995", 398, freed[0]);
  staying(4);
  staying(5, "5_1.maz 5.plr");
  staying(6);
  removed(7, "12-31-1992", 1142, freed[1]);
  staying(8);
  for (int slot = 10; slot <= 40; ++slot) {
    if (slot == 12) {
      removed(12, "01-15-1995", 398, freed[2]);
    } else {
      staying(slot, slot == 13 ? "13_1.maz" : "");
    }
  }
  removed(48, "01-15-1995", 398, freed[3]);
  expected += "occupied: 39, vacant: 11, limit: 30\n";

  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(snapshotOf(dir), before);
}

TEST(List, NamesAndDatesAreEscapedAndFiguresWrittenAsTheRemovalLineHasThem) {
  TempDir dir;
  dir.write("limit.fil", "10.5\r\n");
  dir.write("user.maz", rosterOfSlots({{1, rosterRecord("Es\x1B"
                                                        "c\\ape\xFF",
                                                        "02-19-1996")},
                                       {2, rosterRecord(std::string("tab\there\0", 9), std::string(10, '\0'))},
                                       {3, rosterRecord("Ahead", "03-01-1996")},
                                       {4, rosterRecord("Nonesuch", "01-01-1990")},
                                       {5, rosterRecord("none", "02-17-1996")}},
                                      "01-01-1980"));
  for (const char* name : {"2.plr", "3_1.maz", "3_\x1B\\.x"}) dir.write(name, "player file");
  RunResult result = runNightjob(dir.path(), listOptions());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string padding(11, ' ');
  const std::string lines12 =
      " 1  Es\\x1Bc\\\\ape\\xFF" + padding + "  02-19-1996        0  10.5 days left\n" + " 2  tab\\x09here\\x00" +
      padding + "  \\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00   728587  removed by the next run  2.plr\n";
  const std::string line3 = " 3  Ahead" + std::string(15, ' ') + "  03-01-1996      -13  removed by the next run  ";
  const std::string lines5 = " 5  none" + std::string(16, ' ') +
                             "  02-17-1996        2  8.5 days left\n"
                             "occupied: 4, vacant: 46, limit: 10.5\n";
  // The two files of slot 3 come in the directory's order.
  EXPECT_THAT(result.out, ::testing::AnyOf(lines12 + line3 + "3_1.maz 3_\\x1B\\\\.x\n" + lines5,
                                           lines12 + line3 + "3_\\x1B\\\\.x 3_1.maz\n" + lines5));
}

TEST(List, ItChangesNothingAndWritesOnlyAfterReleasingTheLock) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  const Snapshot before = snapshotOf(dir);
  std::vector<TracedCall> trace;
  // The real clock: libfaketime makes files of its own.
  RunOptions options{.arguments = {"--list"}, .environment = {{"COMSPEC", "\x01unset"}}};
  RunResult result = runTraced(dir.path(), {}, options, &trace);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(snapshotOf(dir), before);

  const std::regex changes(
      "unlink.*|rename.*|creat|mkdir.*|link.*|symlink.*|.*chown.*|.*chmod.*|.*truncate.*|"
      "pwrite.*|write.*|fsync|fdatasync|utime.*|mknod.*|setxattr.*");
  const std::regex writingOpen(".*O_(WRONLY|RDWR|CREAT|TRUNC|APPEND).*");
  std::string directoryFd;
  bool locked = false;
  bool released = false;
  int linesWritten = 0;
  // The sanitizer's runtime probes memory through pipes of its own.
  std::set<std::string> pipes;
  const std::regex pipeEnds(R"re(\[(\d+), (\d+)\].*)re");
  for (const TracedCall& call : trace) {
    std::smatch ends;
    if (call.name == "pipe2" && std::regex_match(call.arguments, ends, pipeEnds)) pipes.insert({ends[1], ends[2]});
    if (call.name == "close") pipes.erase(call.arguments);
    if (call.name == "write" && pipes.count(call.arguments.substr(0, call.arguments.find(','))) != 0) continue;
    if (call.name == "openat" && call.arguments.find("\".\"") != std::string::npos && directoryFd.empty()) {
      directoryFd = call.result;
    }
    if (call.name == "flock" && call.arguments.rfind(directoryFd + ",", 0) == 0) {
      EXPECT_NE(call.arguments.find("LOCK_SH|LOCK_NB"), std::string::npos) << call.describe();
      locked = true;
    }
    if (call.name == "close" && call.arguments == directoryFd && locked) released = true;
    if (call.name == "write" && call.arguments.rfind("1,", 0) == 0) {
      EXPECT_TRUE(released) << "a line written while the directory is locked";
      ++linesWritten;
      continue;
    }
    if (call.name == "openat") {
      EXPECT_FALSE(std::regex_match(call.arguments, writingOpen)) << call.describe();
    }
    EXPECT_FALSE(std::regex_match(call.name, changes)) << call.describe();
  }
  EXPECT_TRUE(locked);
  EXPECT_GE(linesWritten, 1);
}

TEST(List, OnATerminalItWritesTheSameBytesAndDrivesNoScreen) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  const std::string expected = runNightjob(dir.path(), listOptions()).out;
  TempDir logs;
  const std::string log = (logs / "trace").string();
  TmuxScreen screen("cd " + shellQuote(dir.path().string()) + " && " + NIGHTJOB_STRACE + " -o " + log +
                        " -E TZ=UTC0 -E FAKETIME_DONT_FAKE_MONOTONIC=1 -E " + faketimeSharedAssignment() + " -E " +
                        shellQuote(std::string("FAKETIME=") + kGameDay) + " -E LD_PRELOAD=" + NIGHTJOB_FAKETIME_LIB +
                        " -e trace=write,ioctl,openat -s 100000 -xx " + NIGHTJOB_BINARY +
                        " --list; echo listed; exec sleep 600",
                    60, 120);
  ASSERT_TRUE(TmuxScreen::waitUntil([&] {
    for (const std::string& row : screen.rows())
      if (row == "listed") return true;
    return false;
  }));
  std::ifstream in(log);
  std::string written;
  const std::regex write1(R"re(write\(1, "((?:\\x[0-9a-f]{2})*)", \d+\) = \d+)re");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_match(line, match, write1)) {
      for (std::size_t at = 0; at + 4 <= match[1].str().size(); at += 4) {
        written += static_cast<char>(std::stoi(match[1].str().substr(at + 2, 2), nullptr, 16));
      }
    }
    EXPECT_EQ(line.find("TCSETS"), std::string::npos) << line;
    EXPECT_EQ(line.find("/dev/pts"), std::string::npos) << line;
  }
  EXPECT_EQ(written, expected);
}

TEST(List, AHeldExclusiveLockKeepsItOutAndASharedOneDoesNot) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  const Snapshot before = snapshotOf(dir);
  int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);

  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  RunResult kept = runNightjob(dir.path(), listOptions());
  EXPECT_EQ(kept.exitStatus, 75);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err, "nightjob: another run is working in this directory\n");

  // Another listing holds it shared: a listing goes on, a run is kept out.
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  RunResult listed = runNightjob(dir.path(), listOptions());
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_NE(listed.out.find("occupied: 39, vacant: 11, limit: 30\n"), std::string::npos);
  EXPECT_EQ(runNightjob(dir.path(), gameRunOptions()).exitStatus, 75);
  ::close(held);
  EXPECT_EQ(snapshotOf(dir), before);
}

TEST(List, AFailureIsOnlyItsLineOnStandardErrorAndCreatesNothing) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> damage;
    std::string line;  // a whole line, or its beginning when it ends in ": "
  };
  const std::vector<Case> cases = {
      {"no roster", [](const TempDir& d) { std::filesystem::remove(d / "user.maz"); },
       "user.maz: No such file or directory"},
      {"no limit.fil", [](const TempDir& d) { std::filesystem::remove(d / "limit.fil"); },
       "limit.fil: No such file or directory"},
      {"a short roster", [](const TempDir& d) { std::filesystem::resize_file(d / "user.maz", 1499); },
       "user.maz: 1499 bytes, shorter than a whole roster (1500)"},
      {"an empty roster", [](const TempDir& d) { std::filesystem::resize_file(d / "user.maz", 0); },
       "user.maz: 0 bytes, shorter than a whole roster (1500)"},
      {"a link as the roster",
       [](const TempDir& d) {
         std::filesystem::rename(d / "user.maz", d / "elsewhere");
         std::filesystem::create_symlink("elsewhere", d / "user.maz");
       },
       "user.maz: not a regular file"},
      {"a directory as limit.fil",
       [](const TempDir& d) {
         std::filesystem::remove(d / "limit.fil");
         std::filesystem::create_directory(d / "limit.fil");
       },
       "limit.fil: not a regular file"},
      {"an empty limit.fil", [](const TempDir& d) { d.write("limit.fil", ""); }, "limit.fil: "},
      {"a year too large",
       [](const TempDir& d) {
         d.write("user.maz", rosterOfSlots({{4, rosterRecord("Big", "01-01-9E99")}}, "01-01-1996"));
       },
       "user.maz: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    populateGame(dir, GameKind::Typical);
    c.damage(dir);
    const Snapshot before = snapshotOf(dir);
    RunResult result = runNightjob(dir.path(), listOptions());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    if (c.line.ends_with(": ")) {
      EXPECT_EQ(result.err.rfind("nightjob: " + c.line, 0), 0u) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_TRUE(result.err.ends_with("\n"));
    } else {
      EXPECT_EQ(result.err, "nightjob: " + c.line + "\n");
    }
    EXPECT_EQ(snapshotOf(dir), before);
  }
}

TEST(List, RootListsAnotherUsersDirectoryAsThatUserAndHandsNothingOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can change its identity";
  constexpr uid_t kGameUser = 12345;  // an id no account has
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  ASSERT_EQ(::chown(dir.path().c_str(), kGameUser, kGameUser), 0);
  // The data files root's, as an earlier root run may leave them.
  RunResult listed = runNightjob(dir.path(), listOptions());
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  struct stat st {};
  ASSERT_EQ(::stat((dir / "user.maz").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);

  // Root could read a roster only root may read; the directory's owner cannot.
  ASSERT_EQ(::chmod((dir / "user.maz").c_str(), 0600), 0);
  RunResult refused = runNightjob(dir.path(), listOptions());
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "nightjob: user.maz: Permission denied\n");
  ASSERT_EQ(::stat((dir / "user.maz").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

}  // namespace
}  // namespace nightjob::testing
