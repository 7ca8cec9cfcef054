// The whole maintenance run on the built binary, in fresh game directories,
// on a fixed day: 02-19-1996.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// Runs the built binary on small directories of limit, roster, daily state and player files, then
// checks the printed text, the exit status and the bytes left behind. Together the tests pin the
// order of a run: daily state read and positions drawn, a missing roster created, the backup
// copied, the purge done slot by slot, the daily state rewritten last. A failure ends the run at
// its stage, and what earlier stages did stays. parseReroll splits the drawn positions from the
// rest of the output, and maskAddresses evens out the address in a failure report before it is
// compared.
constexpr const char* kToday = kGameDate;
// The fixed clock is the one setting made here. Tests that need a shell or a wrapper of their own
// add it to a copy or repeat the time.
const RunOptions kOnToday = {.fakeTime = kGameDay};

// No record is given, so each of the 50 slots is vacant and dated today. A roster the run creates
// looks the same, byte for byte.
std::string fiftyVacantToday() { return roster({}, kToday); }

// A removal line as a redirected console shows it.
std::string removal(std::string_view name, std::string_view lastOn, std::string_view figure) {
  // The first 20 bytes of a record are the name with its padding, and the line shows them all. The
  // figure is passed with its sign column, " 398" or "-31", because a blank stands where a minus
  // would.
  return "Removed: " + rosterRecord(name, lastOn).substr(0, 20) + " last on:" + std::string(lastOn) +
         " # days:" + std::string(figure) + " \r\n";
}

// stoi throws on text that does not begin with a number, which fails the test that asked.
int position(const std::string& text) { return std::stoi(text); }

// The three drawn positions have to lie between 1 and 100 and differ from their old ones, and well
// and pit also from the new merchant. Pit and well are not compared with each other, so a draw
// that puts them in one place passes.
void expectValidPositions(const Reroll& reroll) {
  for (const std::string* drawn : {&reroll.newMerchant, &reroll.newWell, &reroll.newPit}) {
    EXPECT_GE(position(*drawn), 1);
    EXPECT_LE(position(*drawn), 100);
    // Turning the number back into text catches what stoi lets through: "07", " 7" or "7.5" all
    // read as 7 and print as "7".
    EXPECT_EQ(std::to_string(position(*drawn)), *drawn);
  }
  EXPECT_NE(reroll.newMerchant, reroll.oldMerchant);
  EXPECT_NE(reroll.newWell, reroll.oldWell);
  EXPECT_NE(reroll.newWell, reroll.newMerchant);
  EXPECT_NE(reroll.newPit, reroll.oldPit);
  EXPECT_NE(reroll.newPit, reroll.newMerchant);
}

// The smallest directory a run succeeds in. Roster, backup and daily state all have to come out of
// nothing but the limit.
TEST(MaintenanceRun, DirectoryWithOnlyALimitFile) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  RunResult result = runNightjob(dir.path(), kOnToday);
  ASSERT_EQ(result.exitStatus, 0) << result.out;

  Reroll reroll = parseReroll(result.out);
  // Without a daily state file each old position is 7, and so is the number carried into the new
  // file below.
  EXPECT_EQ(reroll.oldMerchant, "7");
  EXPECT_EQ(reroll.oldWell, "7");
  EXPECT_EQ(reroll.oldPit, "7");
  expectValidPositions(reroll);
  EXPECT_EQ(reroll.rest, "Creating User.maz file\r\n");

  EXPECT_EQ(dir.read("user.maz"), fiftyVacantToday());
  EXPECT_EQ(dir.read("user.bak"), fiftyVacantToday());
  EXPECT_EQ(dir.read("daily2.fil"), dailyFile(kToday, "7", reroll.newWell, reroll.newPit, reroll.newMerchant));
  // The full listing also shows that no temporary file is left over.
  EXPECT_EQ(dir.listing(), "daily2.fil\nlimit.fil\nuser.bak\nuser.maz\n");
}

TEST(MaintenanceRun, SecondRunFindsWhatTheFirstMade) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  ASSERT_EQ(runNightjob(dir.path(), kOnToday).exitStatus, 0);
  std::string daily = dir.read("daily2.fil");

  RunResult second = runNightjob(dir.path(), kOnToday);
  ASSERT_EQ(second.exitStatus, 0) << second.out;
  Reroll reroll = parseReroll(second.out);
  // Old positions are those the first run wrote: well, pit, merchant lines.
  EXPECT_EQ(dailyFile(kToday, "7", reroll.oldWell, reroll.oldPit, reroll.oldMerchant), daily);
  expectValidPositions(reroll);
  EXPECT_EQ(reroll.rest, "");  // no "Creating" line, no removal
  EXPECT_EQ(dir.read("user.maz"), fiftyVacantToday());
}

// The limit is first needed in the purge. By then the positions are printed and the backup is
// made, so user.bak appears although the run fails, while the daily state, written after the
// purge, keeps its old bytes.
TEST(MaintenanceRun, NoLimitFileEndsInThePurgeWithFilesAsBefore) {
  TempDir dir;
  std::string daily = dailyFile("01-01-1990", "7", "12", "55", "81");
  std::string players = roster({rosterRecord("Rogue", "01-15-1995")});
  dir.write("daily2.fil", daily);
  dir.write("user.maz", players);
  RunResult result = runNightjob(dir.path(), kOnToday);
  EXPECT_EQ(result.exitStatus, 1);
  Reroll reroll = parseReroll(result.out);
  EXPECT_EQ(maskAddresses(reroll.rest), maskedReport("File not found"));
  EXPECT_EQ(dir.read("daily2.fil"), daily);
  EXPECT_EQ(dir.read("user.maz"), players);
  EXPECT_EQ(dir.read("user.bak"), players);
}

TEST(MaintenanceRun, RemovesAPlayerAwayLongerThanTheLimit) {
  TempDir dir;
  dir.write("limit.fil", "365\r\n");
  // With a limit of 365 the first player is over it at 398 days, and the second, away for less
  // than a year, is not.
  std::string before = roster({rosterRecord("Rogue", "01-15-1995"), rosterRecord("Stays", "03-01-1995")});
  dir.write("user.maz", before);
  RunResult result = runNightjob(dir.path(), kOnToday);
  ASSERT_EQ(result.exitStatus, 0);
  EXPECT_EQ(parseReroll(result.out).rest, removal("Rogue", "01-15-1995", " 398"));
  EXPECT_EQ(dir.read("user.bak"), before);
  // The freed slot becomes a vacant record with today's date in its old place. The records behind
  // it do not move up, since the slot number ties a player to the files.
  EXPECT_EQ(dir.read("user.maz"), roster({vacantRecord(kToday), rosterRecord("Stays", "03-01-1995")}));
}

TEST(MaintenanceRun, KeepRuleOnTheAbsoluteDistance) {
  // Today is day 728619; with a limit of 30, 30 away either way stays.
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  // The days are the game's count, not the calendar's. 01-18-1996 lies 32 calendar days back but
  // counts as 30, and 03-18-1996 lies 28 ahead but counts as -30, so both sit right on the limit
  // and stay, while one day further on either side is removed. Nonesuch stays in spite of its date
  // because such a slot is vacant.
  std::vector<std::string> players = {rosterRecord("Thirty before", "01-18-1996"),
                                      rosterRecord("Thirty-one before", "01-17-1996"),
                                      rosterRecord("Thirty ahead", "03-18-1996"),
                                      rosterRecord("Thirty-one ahead", "03-19-1996"),
                                      rosterRecord("Forty ahead", "03-28-1996"),
                                      rosterRecord("Nonesuch", "01-01-1900"),
                                      rosterRecord("NONE", kToday),
                                      rosterRecord("old", "12-31-1992")};
  dir.write("user.maz", roster(players));
  RunResult result = runNightjob(dir.path(), kOnToday);
  ASSERT_EQ(result.exitStatus, 0);
  // The lines come in slot order, and dates ahead of today show a negative figure.
  EXPECT_EQ(parseReroll(result.out).rest,
            removal("Thirty-one before", "01-17-1996", " 31") + removal("Thirty-one ahead", "03-19-1996", "-31") +
                removal("Forty ahead", "03-28-1996", "-40") + removal("old", "12-31-1992", " 1142"));
  std::string vacant = vacantRecord(kToday);
  EXPECT_EQ(dir.read("user.maz"),
            roster({players[0], vacant, players[2], vacant, vacant, players[5], players[6], vacant}));
}

// The distance has to be greater than the limit. Today's player is 0 days away and yesterday's 1:
// a limit of -1 removes both, 0 only the second, and 2.5 neither.
TEST(MaintenanceRun, LimitsTakeEffectAsRead) {
  struct Case {
    const char* limit;
    int removed;
  } cases[] = {{"-1\r\n", 2}, {"0\r\n", 1}, {"2.5\r\n", 0}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("limit.fil", c.limit);
    dir.write("user.maz", roster({rosterRecord("Today", kToday), rosterRecord("Yesterday", "02-18-1996")}));
    RunResult result = runNightjob(dir.path(), kOnToday);
    ASSERT_EQ(result.exitStatus, 0) << c.limit;
    std::string rest = parseReroll(result.out).rest;
    // With the roster in place and no failure, the rest holds nothing but removal lines, so its
    // line feeds count the players removed.
    EXPECT_EQ(static_cast<int>(std::count(rest.begin(), rest.end(), '\n')), c.removed) << c.limit << rest;
  }
}

// The third text is split because \x1a30 would be read as one escape. Byte 1A ends the file for
// the reader, so the 30 behind it is not seen and the file is as good as empty.
TEST(MaintenanceRun, EmptyOrBlankLimitFileFailsInThePurge) {
  for (const char* limit : {"", "   ",
                            "\x1a"
                            "30\r\n"}) {
    TempDir dir;
    dir.write("limit.fil", limit);
    // Nobody in this roster could be removed, and the run fails all the same: the limit is read
    // before any slot matters.
    dir.write("user.maz", fiftyVacantToday());
    RunResult result = runNightjob(dir.path(), kOnToday);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(maskAddresses(parseReroll(result.out).rest), maskedReport("Input past end of file"));
    EXPECT_EQ(dir.read("user.maz"), fiftyVacantToday());
  }
}

// Two players are removed, slots 1 and 7, and the files around them are chosen to look like theirs
// without being so, such as 10_1.maz and 11.plr beside slot 1.
TEST(MaintenanceRun, PlayerFilesOfAFreedSlot) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  // The other eight records are vacant, so slot 10 is not freed and its file has to stay. The
  // indexes count from 0: players[6] is slot 7.
  std::vector<std::string> players(10, vacantRecord(kToday));
  players[0] = rosterRecord("One", "01-01-1995");
  players[6] = rosterRecord("Seven", "01-01-1995");
  dir.write("user.maz", roster(players));
  // For slot 1 the case of the ending does not matter, and neither does a missing dot: 1_2.MAZ,
  // 1_x and 1_.dir all go.
  for (const char* name : {"1_1.maz", "1_2.MAZ", "1_x", "1.plr", "10_1.maz", "11.plr", "7_2.maz", "7.PLR", "1_.dir"}) {
    dir.write(name, "x");
  }
  ::mkdir((dir / "1_d.maz").c_str(), 0755);
  // A name that begins with a dot is left alone, as is the directory 1_d.maz, although the rest of
  // each name fits the pattern.
  dir.write(".1_h.maz", "x");
  RunResult result = runNightjob(dir.path(), kOnToday);
  ASSERT_EQ(result.exitStatus, 0) << result.out;
  // Slot 1 loses 1_*.* and 1.plr; slot 7 has no 7_1.maz, so only 7.PLR goes.
  EXPECT_EQ(dir.listing(), ".1_h.maz\n10_1.maz\n11.plr\n1_d.maz\n7_2.maz\ndaily2.fil\nlimit.fil\nuser.bak\nuser.maz\n");
}

TEST(MaintenanceRun, RosterLongerThanFiftySlotsKeepsItsTail) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  // The bytes after the 50 records are no record themselves. They have to survive the run as they
  // are.
  std::string players = roster({rosterRecord("Gone", "01-01-1995")}) + "tail bytes";
  dir.write("user.maz", players);
  ASSERT_EQ(runNightjob(dir.path(), kOnToday).exitStatus, 0);
  // Slot 1 is replaced by a vacant record, 30 bytes long, and everything from byte 30 on has to be
  // the old content.
  EXPECT_EQ(dir.read("user.maz"), fiftyVacantToday().substr(0, 30) + players.substr(30));
}

// The run has to find its files whatever the case of their stored names, and to write back under
// those same names. A second file in the usual spelling would show up in the listing.
TEST(MaintenanceRun, FilesStoredInOtherCasesAreTheRunsFiles) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* daily;   // as stored
    const char* roster;  // as stored
    const char* backup;  // as stored
    std::string oldMerchant;
    std::string carried;  // the first number, as the rewrite prints it
    int freed;            // the slot freed; the others keep their records
    const char* listing;
  } cases[] = {
      {"capitals",
       {{"LIMIT.FIL", "30\r\n"},
        {"DAILY2.FIL", dailyFile("x", "2.50", "4", "5", "6")},
        {"USER.MAZ", roster({rosterRecord("Gone", "01-01-1995")})},
        {"USER.BAK", "stale"}},
       "DAILY2.FIL",
       "USER.MAZ",
       "USER.BAK",
       "6",
       "2.5",
       1,
       "DAILY2.FIL\nLIMIT.FIL\nUSER.BAK\nUSER.MAZ\n"},
      {"mixed, with player files",
       {{"limit.fil", "99999\r\n"},
        {"Daily2.fil", "01-01-1996\r\n7\r\n11\r\n12\r\n13\r\n"},
        {"USER.MAZ",
         rosterOfSlots({{4, rosterRecord("Gone Player", "01-01-1990")}, {5, rosterRecord("Kept", "01-01-2000")}},
                       "01-01-2000")},
        {"User.Bak", "old backup"},
        {"4_1.MAZ", ""},
        {"4_x.Dat", ""},
        {"4.PLR", ""},
        {"5_1.MAZ", ""},
        {"5.PLR", ""}},
       "Daily2.fil",
       "USER.MAZ",
       "User.Bak",
       "13",
       "7",
       4,
       "5.PLR\n5_1.MAZ\nDaily2.fil\nUSER.MAZ\nUser.Bak\nlimit.fil\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    // The roster is remembered from the case's own table. It serves twice, as the content expected
    // in the backup and as the measure for the slots that must not change.
    const std::string before = c.files.at(c.roster);
    RunResult result = runNightjob(dir.path(), kOnToday);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    // A roster in other letters taken for a missing one would be replaced by an empty one, and
    // this line would give it away.
    EXPECT_EQ(result.out.find("Creating User.maz file"), std::string::npos);
    Reroll reroll = parseReroll(result.out);
    EXPECT_EQ(reroll.oldMerchant, c.oldMerchant);
    EXPECT_EQ(dir.listing(), c.listing);
    EXPECT_EQ(dir.read(c.backup), before);
    std::string after = dir.read(c.roster);
    ASSERT_EQ(after.size(), before.size());
    for (int slot = 1; slot <= 50; ++slot) {
      // Slot 4 starts at byte 3 * 30 = 90. Comparing slot by slot names the one that went wrong,
      // which a comparison of the whole file would not.
      std::size_t at = static_cast<std::size_t>(slot - 1) * 30;
      if (slot == c.freed) {
        EXPECT_EQ(after.substr(at, 30), vacantRecord(kToday));
      } else {
        EXPECT_EQ(after.substr(at, 30), before.substr(at, 30)) << "slot " << slot;
      }
    }
    // The first number of the file is read and printed again, not copied, so 2.50 comes back as
    // 2.5.
    EXPECT_EQ(dir.read(c.daily), dailyFile(kToday, c.carried, reroll.newWell, reroll.newPit, reroll.newMerchant));
  }
}

// The fields are a text, the carried number, well, pit and merchant. A comma ends a field as a
// line end does: in "01,01" the second 01 becomes the carried 1, every later number moves up by
// one and the merchant is 9. An empty line counts as 0, 1D1 and 5E-1 are exponents, and byte 1A
// ends the last number at 10.
TEST(MaintenanceRun, DamagedDailyStateFile) {
  struct Case {
    std::string daily;
    std::string oldMerchant;  // empty: the run fails in stage 1
    std::string carriedLine;
  } cases[] = {
      {"01-01-1990\r\n 7 \r\n 8 \r\n 9 \r\n", "", ""},
      {"01-01-1990\n 7 \n 8 \n 9 \n 10 \n", "", ""},
      {"", "", ""},
      {"01,01\r\n 7 \r\n 8 \r\n 9 \r\n 10 \r\n", "9", " 1 \r\n"},
      {"x\r\n\r\n&H10\r\n 1D1 \r\n 5E-1 \r\n", ".5", " 0 \r\n"},
      {"x\r\n -3 \r\n 8 \r\n 9 \r\n 10\x1a 11 \r\n", "10", "-3 \r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("limit.fil", "30\r\n");
    dir.write("daily2.fil", c.daily);
    RunResult result = runNightjob(dir.path(), kOnToday);
    // Too few fields stop the run before anything is drawn, so the report is the whole output. No
    // roster or backup is made either, as the listing shows.
    if (c.oldMerchant.empty()) {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(maskAddresses(result.out), maskedReport("Input past end of file"));
      EXPECT_EQ(dir.read("daily2.fil"), c.daily);
      EXPECT_EQ(dir.listing(), "daily2.fil\nlimit.fil\n");
      continue;
    }
    ASSERT_EQ(result.exitStatus, 0) << c.daily;
    Reroll reroll = parseReroll(result.out);
    EXPECT_EQ(reroll.oldMerchant, c.oldMerchant);
    // The date and its line end take 12 bytes, so the carried number starts at byte 12. It is
    // compared as printed, with a blank in front of a positive number and the minus in its place
    // for -3.
    EXPECT_EQ(dir.read("daily2.fil").substr(12, c.carriedLine.size()), c.carriedLine);
  }
}

// A directory under the file's name is an error and not a missing file. The run stops before
// drawing and does not fall back on the default positions.
TEST(MaintenanceRun, DirectoryInPlaceOfTheDailyStateFile) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  ::mkdir((dir / "daily2.fil").c_str(), 0755);
  RunResult result = runNightjob(dir.path(), kOnToday);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(maskAddresses(result.out), maskedReport("Path/File access error"));
}

// Reading the file works, so the run gets through drawing and purge and fails only when it comes
// to write. The old file keeps its bytes although a new one could take its place in the directory.
TEST(MaintenanceRun, ReadOnlyDailyStateFileIsKeptAndTheRunFailsAtTheRewrite) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  std::string daily = dailyFile("01-01-1990", "7", "12", "55", "81");
  dir.write("daily2.fil", daily);
  ::chmod((dir / "daily2.fil").c_str(), 0444);
  dir.write("user.maz", roster({rosterRecord("Gone", "01-01-1995")}));
  RunResult result = runNightjob(dir.path(), kOnToday);
  EXPECT_EQ(result.exitStatus, 1);
  std::string rest = parseReroll(result.out).rest;
  // The removal line comes before the report, which shows that the purge was finished when the
  // rewrite failed.
  EXPECT_EQ(maskAddresses(rest), removal("Gone", "01-01-1995", " 412") + maskedReport("Path/File access error"));
  EXPECT_EQ(dir.read("daily2.fil"), daily);
  EXPECT_EQ(dir.read("user.maz"), roster({vacantRecord(kToday)}));  // the purge stays done
  EXPECT_EQ(dir.listing(), "daily2.fil\nlimit.fil\nuser.bak\nuser.maz\n");
}

// Both rosters give the same output. The second has a player to remove in slot 2, but the write of
// slot 1 fails before the run gets there, so no removal line appears.
TEST(MaintenanceRun, ReadOnlyRosterFailsAtTheFirstWriteBack) {
  // Whether or not a slot is to be freed, slot 1 is written back first.
  for (const std::string& players :
       {fiftyVacantToday(), rosterOfSlots({{2, rosterRecord("Gone Player", "01-01-1990")}}, "01-01-1996")}) {
    TempDir dir;
    dir.write("limit.fil", "30\r\n");
    dir.write("user.maz", players);
    ::chmod((dir / "user.maz").c_str(), 0444);
    RunResult result = runNightjob(dir.path(), kOnToday);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(maskAddresses(parseReroll(result.out).rest), maskedReport("Path/File access error"));
    EXPECT_EQ(dir.read("user.maz"), players);
    // The backup is complete by then, since it is copied before the purge opens the roster for
    // writing.
    EXPECT_EQ(dir.read("user.bak"), players);
  }
}

// Three players are due for removal and the files of the second cannot all be deleted. Slot 1 is
// done completely, slot 2 is reported but keeps its record, and slot 3 is not reached.
TEST(MaintenanceRun, APlayerFileThatCannotBeDeletedStopsThePurgeAtItsSlot) {
  struct Case {
    const char* what;
    const char* failure;
    const char* listing;  // after the run
  } cases[] = {
      {"2.plr read-only", "Path/File access error", "2.plr\ndaily2.fil\nlimit.fil\nuser.bak\nuser.maz\n"},
      {"2_1.maz a directory", "File not found", "2.plr\n2_1.maz\ndaily2.fil\nlimit.fil\nuser.bak\nuser.maz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("limit.fil", "30\r\n");
    std::vector<std::string> players = {rosterRecord("First", "01-01-1995"), rosterRecord("Second", "01-01-1995"),
                                        rosterRecord("Third", "01-01-1995")};
    dir.write("user.maz", roster(players));
    dir.write("1_1.maz", "x");
    dir.write("2.plr", "x");
    // The label also chooses the set-up, so changing its text in the table without changing it
    // here would send the first case down the other branch.
    if (std::string(c.what) == "2.plr read-only") {
      dir.write("2_1.maz", "x");
      ::chmod((dir / "2.plr").c_str(), 0444);
    } else {
      // A directory does not count as a player file to delete, so the run finds no 2_1.maz and
      // stops there. 2.plr, which comes after it, is still in place; in the other case 2_1.maz is
      // gone and 2.plr is what stops the run.
      std::filesystem::create_directory(dir / "2_1.maz");
    }
    std::string daily = dailyFile("01-01-1990", "7", "12", "55", "81");
    dir.write("daily2.fil", daily);
    RunResult result = runNightjob(dir.path(), kOnToday);
    EXPECT_EQ(result.exitStatus, 1);
    std::string rest = maskAddresses(parseReroll(result.out).rest);
    // The line for the second player is printed before the files are deleted, so it appears even
    // though the removal is not completed. The third has no line.
    EXPECT_EQ(rest, removal("First", "01-01-1995", " 412") + removal("Second", "01-01-1995", " 412") +
                        maskedReport(c.failure));
    std::string after = dir.read("user.maz");
    EXPECT_EQ(after.substr(0, 30), vacantRecord(kToday));
    EXPECT_EQ(after.substr(30), roster(players).substr(30));  // slot 2 not written back
    // The rewrite comes after the purge, so a purge cut short leaves the old positions in force.
    EXPECT_EQ(dir.read("daily2.fil"), daily);
    EXPECT_EQ(dir.listing(), c.listing);
  }
}

TEST(MaintenanceRun, AHugeYearInTheRosterOverflows) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  // 9E99 fits the four characters of the year and reads as a number with an exponent, far beyond
  // what the day count can hold.
  dir.write("user.maz", roster({rosterRecord("Huge", "01-01-9E99")}));
  RunResult result = runNightjob(dir.path(), kOnToday);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(maskAddresses(parseReroll(result.out).rest), maskedReport("Overflow"));
}

// With no limit.fil both runs fail at the same point. The first report is masked to check its
// wording, but the second is compared with it unmasked, so an address that changed from run to run
// would fail.
TEST(MaintenanceRun, ReportsOnAFailureCarryTheSameAddressEveryRun) {
  TempDir dir;
  dir.write("user.maz", fiftyVacantToday());
  RunResult first = runNightjob(dir.path(), kOnToday);
  RunResult second = runNightjob(dir.path(), kOnToday);
  EXPECT_EQ(first.exitStatus, 1);
  std::string report = parseReroll(first.out).rest;
  EXPECT_EQ(maskAddresses(report), maskedReport("File not found"));
  EXPECT_EQ(parseReroll(second.out).rest, report);
}

}  // namespace
}  // namespace nightjob::testing

namespace nightjob::testing {
namespace {

TEST(MaintenanceRun, TemporaryFileOfAnInterruptedRunIsRemoved) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  dir.write("daily2.fil", dailyFile("x", "7", "1", "2", "3"));
  // The name is the one the run gives its own unfinished daily file. What is left under it must
  // neither stop the run nor end up in the result.
  dir.write(".daily2.fil.nightjob-new", "half a file");
  ASSERT_EQ(runNightjob(dir.path(), kOnToday).exitStatus, 0);
  EXPECT_EQ(dir.listing(), "daily2.fil\nlimit.fil\nuser.bak\nuser.maz\n");
  // The 17 bytes are the date line of 12 and " 7 \r\n" of 5, enough to tell that the new file is
  // whole at its start and does not come from the leftover.
  EXPECT_EQ(dir.read("daily2.fil").substr(0, 17), "02-19-1996\r\n 7 \r\n");
}

// The mode 0640 is set by hand after the file is written, so it has to be carried over from the
// old file to the new one.
TEST(MaintenanceRun, RewriteKeepsThePermissionBitsOfTheOldFile) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  dir.write("daily2.fil", dailyFile("x", "7", "1", "2", "3"));
  ::chmod((dir / "daily2.fil").c_str(), 0640);
  ASSERT_EQ(runNightjob(dir.path(), kOnToday).exitStatus, 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "daily2.fil").c_str(), &st), 0);
  // The mask drops the bits for the type of file and keeps the permission bits with the three
  // special ones.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(MaintenanceRun, RewriteKeepsTheOwnerOfTheOldFileWhenRunAsRoot) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  dir.write("daily2.fil", dailyFile("x", "7", "1", "2", "3"));
  // Giving a file away takes root's rights. For another user the call fails, given is false, and
  // the test only checks that the run succeeds.
  bool given = ::chown((dir / "daily2.fil").c_str(), 65534, 65534) == 0;
  ASSERT_EQ(runNightjob(dir.path(), kOnToday).exitStatus, 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "daily2.fil").c_str(), &st), 0);
  if (given) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
}

}  // namespace
}  // namespace nightjob::testing

namespace nightjob::testing {
namespace {

// The shell of COMSPEC is given the copy of the two descriptors; the new
// backup replaces the old one under the name it is stored by, or is made
// under the run's own.
TEST(MaintenanceRun, TheBackupIsCopiedThroughTheShellOfComspecAndKeepsItsStoredName) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an existing User.Bak" : "no backup yet");
    TempDir dir;
    // Shell and log lie outside the game directory, so they do not count among the four files at
    // the end.
    TempDir tools;
    // A shell that logs how it was called, then runs the command.
    tools.write("shell", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$LOG\"\nexec /bin/sh \"$@\"\n");
    ::chmod((tools / "shell").c_str(), 0755);
    dir.write("limit.fil", "30\r\n");
    // The roster in capitals does not pass its spelling on to the backup: without an older backup
    // the new one is called user.bak.
    dir.write("USER.MAZ", fiftyVacantToday());
    if (existing) dir.write("User.Bak", "an older backup");
    RunResult result = runNightjob(
        dir.path(), {.fakeTime = kOnToday.fakeTime,
                     .environment = {{"COMSPEC", (tools / "shell").string()}, {"LOG", (tools / "log").string()}}});
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    // The shell writes a bar after each argument, so this is exactly two of them, -c and the
    // command. The command names descriptors 3 and 4 and no file, so the stored spelling of the
    // names does not enter into it.
    EXPECT_EQ(tools.read("log"), "-c|cp /dev/fd/3 /dev/fd/4|");
    std::string backup = existing ? "User.Bak" : "user.bak";
    EXPECT_EQ(dir.read(backup), fiftyVacantToday());
    // The four are limit.fil, USER.MAZ, the backup and daily2.fil.
    EXPECT_EQ(snapshotOf(dir).size(), 4u);  // daily2.fil made, and no other spelling or leftover
  }
}

}  // namespace
}  // namespace nightjob::testing

namespace nightjob::testing {
namespace {

// The time of day decides the draw, so a fixed clock makes a run repeatable. The old positions of
// 0, 250 and 2.5 lie outside the range or between two numbers, and the new ones have to be valid
// all the same.
TEST(MaintenanceRun, TheSameTimeOfDayDrawsTheSamePositionsAndAnotherDoesNot) {
  auto draws = [](const std::string& when) {
    TempDir dir;
    dir.write("limit.fil", "30\r\n");
    dir.write("daily2.fil", dailyFile("x", "7", "0", "250", "2.5"));
    RunResult result = runNightjob(dir.path(), {.fakeTime = when});
    Reroll reroll = parseReroll(result.out);
    expectValidPositions(reroll);
    return reroll.newMerchant + " " + reroll.newWell + " " + reroll.newPit;
  };
  EXPECT_EQ(draws(kGameDay), draws(kGameDay));
  std::set<std::string> seen;
  for (int second = 0; second < 8; ++second) seen.insert(draws("1996-02-19 12:00:0" + std::to_string(second)));
  // Eight seconds need not give eight different draws. More than four are enough to show that the
  // time has an effect, without failing on a chance match.
  EXPECT_GT(seen.size(), 4u);
}

}  // namespace
}  // namespace nightjob::testing

namespace nightjob::testing {
namespace {

// A name lookup that fails is a failure, never a missing file: the run must
// not put the default state or a blank roster in place of what is there.
TEST(MaintenanceRun, ALookupThatFailsIsNeverAnAbsentFile) {
  // The two files are looked up at different stages, so each gets a run in which only its own
  // lookup fails.
  for (const char* name : {"daily2.fil", "user.maz"}) {
    TempDir dir;
    dir.write("limit.fil", "30\r\n");
    std::string daily = dailyFile("x", "7", "1", "2", "3");
    dir.write("daily2.fil", daily);
    std::string players = roster({rosterRecord("Kept", kToday)});
    dir.write("user.maz", players);
    RunOptions options = kOnToday;
    // strace makes the lookups of this one path return EIO, while the file itself stays as it is.
    // The calls named are the ones the lookup is made with; if it went another way, nothing would
    // be injected and the run would succeed.
    options.wrapper = {NIGHTJOB_STRACE,
                       "-o",
                       "/dev/null",
                       "-P",
                       name,
                       "-e",
                       "trace=newfstatat,lstat",
                       "-e",
                       "inject=newfstatat,lstat:error=EIO"};
    RunResult result = runNightjob(dir.path(), options);
    EXPECT_EQ(result.exitStatus, 1) << name;
    // Only the end is compared, because a lookup of user.maz fails after the drawn positions are
    // printed.
    EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport("Device I/O error"))) << name << result.out;
    EXPECT_EQ(dir.read("daily2.fil"), daily) << name;
    EXPECT_EQ(dir.read("user.maz"), players) << name;
    // No backup may be made from a roster whose state is unknown, so the run has to stop before
    // the copy.
    EXPECT_FALSE(dir.exists("user.bak")) << name;
  }
}

}  // namespace
}  // namespace nightjob::testing
