// --list: the roster as the next run judges it, a header, one line per
// occupied slot and a count line on standard output (or, with --json, one
// document that a JSON reader parses), read under the run's rules and
// changing nothing; the directory's lock taken shared and released before
// the first line; a failure is one line on standard error and exit 1.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data_files.h"
#include "faketime_memory.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "text/cp437.h"
#include "tmux_screen.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

// Starts the built binary with --list on fresh game directories and holds its output, its error
// line and its exit status against texts worked out in the tests. The options made here rest on
// gameRunOptions, whose fixed day, 02-19-1996, gives every figure and "days left" below its value;
// the traced run on the real clock builds options of its own. Snapshots taken before and after a
// listing show that the directory stayed as it was. A dry run on a copy ties the listing to what a
// run would delete, and for JSON the Python reader turns text into numbers that pointsOf can
// predict. The tests share no state.
RunOptions listOptions(std::vector<std::string> more = {}, const char* locale = "C") {
  RunOptions options = gameRunOptions();
  options.arguments = {"--list"};
  options.arguments.insert(options.arguments.end(), more.begin(), more.end());
  options.environment["LC_ALL"] = locale;
  return options;
}

// The names "  would delete:" gives for each slot a dry run of a copy of
// the typical game frees, in slot order.
std::vector<std::string> dryRunDeletions() {
  // The dry run gets a directory of its own, filled the same way as the caller's, so the caller's
  // snapshot and listing are untouched by it.
  TempDir copy;
  populateGame(copy, GameKind::Typical);
  RunOptions options = gameRunOptions();
  options.arguments = {"-n"};
  std::istringstream out(runNightjob(copy.path(), options).out);
  std::vector<std::string> names;
  const std::string prefix = "  would delete: ";
  for (std::string line; std::getline(out, line);) {
    // getline takes off the line feed and the final - 1 the carriage return before it. For "
    // would delete: 7.plr\r" that is 22 - 16 - 1 = 5 characters, "7.plr". A slot with several
    // files gives one string with blanks between the names, which wordsOf splits.
    if (line.rfind(prefix, 0) == 0) names.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
  }
  return names;
}

// A multiset makes the comparison blind to the order of the names, yet a name given twice still
// differs from one given once.
std::multiset<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// The expected table is built row by row from the layout of the typical game, while the files of
// the removed slots are first checked against the dry run. Listing and run thus have to agree with
// each other and not just with this test.
TEST(List, ATypicalGameShowsEachOccupiedSlotAsTheNextRunJudgesIt) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  const Snapshot before = snapshotOf(dir);
  RunResult result = runNightjob(dir.path(), listOptions());

  // The files of a removed slot are those the run deletes, sorted.
  const std::map<int, std::string> removedFiles = {
      {3, "3.plr 3_1.maz 3_2.maz"}, {7, "7.plr"}, {12, "12_1.maz 12_A.dat"}, {48, "48.plr 48_1.maz"}};
  std::vector<std::string> freed = dryRunDeletions();
  // This has to stop the test, since the loop below steps through freed once for each removed slot
  // and would run past its end if a line were missing.
  ASSERT_EQ(freed.size(), removedFiles.size());
  auto deleted = freed.begin();
  for (const auto& [slot, files] : removedFiles) EXPECT_EQ(wordsOf(files), wordsOf(*deleted++)) << slot;

  std::string expected = "slot  name      last on     days  next run                 player files\n";
  auto add = [&](int slot, const std::string& lastOn, int figure, const std::string& nextRun,
                 const std::string& files) {
    // snprintf would cut a longer row short without a word. The longest one here, slot 3's, takes
    // 80 characters.
    char line[160];
    std::snprintf(line, sizeof line, "%4d  %-8s  %s  %4d  %-23s  %s", slot, ("Player" + std::to_string(slot)).c_str(),
                  lastOn.c_str(), figure, nextRun.c_str(), files.c_str());
    std::string text = line;
    // A row without player files ends in the padding of the column before it, and the listing is
    // expected without such trailing blanks. The slot number is in every row, so find_last_not_of
    // finds a character each time.
    expected += text.erase(text.find_last_not_of(' ') + 1) + "\n";
  };
  // Slots 2, 9, 41 to 47, 49 and 50 are vacant and give no row. That leaves 38 of the first 40
  // slots and slot 48, the 39 occupied of the count line, against 11 vacant.
  for (int slot = 1; slot <= 48; ++slot) {
    if (removedFiles.count(slot) != 0) {
      // The figures are the game's own day count and not the calendar's: from 01-15-1995 to
      // 02-19-1996 a calendar counts 400 days, the game 398. Working them out with a date library
      // would give wrong expectations.
      add(slot, slot == 7 ? "12-31-1992" : "01-15-1995", slot == 7 ? 1142 : 398, "removed by the next run",
          removedFiles.at(slot));
    } else if (slot != 2 && slot != 9 && slot <= 40) {
      // The last digit of the slot sets the day, from 10 to 19, so the figure runs from 9 down to
      // 0. Slot 5 was last on 02-15-1996, which is 4 days ago and leaves 30 - 4 = 26.
      int day = 10 + slot % 10;
      add(slot, "02-" + std::to_string(day) + "-1996", 19 - day, std::to_string(30 - (19 - day)) + " days left",
          slot == 5    ? "5.plr 5_1.maz"
          : slot == 13 ? "13_1.maz"
                       : "");
    }
  }
  expected += "occupied: 39, vacant: 11, limit: 30, removed by the next run: 4\n";

  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(snapshotOf(dir), before);
}

// A roster whose names and dates hold bytes a terminal would take for
// controls, a backslash, bytes of code page 437's upper half and a name
// wider than its field once escaped; its player files of mixed case.
void writeOddRoster(const TempDir& dir) {
  // A limit with a fraction shows that the days left keep it: 10.5 - 2 is listed as 8.5 for slot
  // 5.
  dir.write("limit.fil", "10.5\r\n");
  // The first name is split into two literals because the c after \x1B is a hex digit and would be
  // read into the escape. The second needs its length of 9, or the zero byte at its end would be
  // lost. Slot 4 counts as vacant since its name begins with "None", while "none" in slot 5 is a
  // player, so the case of the letters matters.
  dir.write("user.maz", rosterOfSlots({{1, rosterRecord("Es\x1B"
                                                        "c\\ape\xFF",
                                                        "02-19-1996")},
                                       {2, rosterRecord(std::string("tab\there\0", 9), std::string(10, '\0'))},
                                       {3, rosterRecord("J\x81rgen", "03-01-1996")},
                                       {4, rosterRecord("Nonesuch", "01-01-1990")},
                                       {5, rosterRecord("none", "02-17-1996")}},
                                      "01-01-1980"));
  // These are written out of order on purpose of the comparison: slot 3's files are expected back
  // sorted by byte value, the escape byte before the digits, A before b and byte 84 last, which a
  // comparison of signed characters would put first.
  for (const char* name : {"2.plr", "3_1.maz", "3_b.DAT", "3_A.dat", "3.PLR", "3_\x1B\\.x", "3_\x84.x"}) {
    dir.write(name, "player file");
  }
}

// Each column is as wide as its widest entry as shown, so the locale moves the columns. In C the
// name of slot 1 is widest with 16 characters. In UTF-8 its last byte shrinks to one glyph, 13 in
// all, and slot 2 with 15 sets the width.
TEST(List, NamesAreTheGamesGlyphsInAUtf8LocaleElseEscapedAndTheColumnsAligned) {
  const std::string zeros = "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00";
  // The escaped zero date makes the date column 40 wide. After the 7 characters of "last on" come
  // 33 of padding, 2 between the columns and 2 more because "days" is set to the right over the
  // six digits of 728587, together 37. A plain date of 10 characters needs 30 + 2 = 32.
  const std::string gap(37, ' ');
  const std::string after(32, ' ');  // after a date, to the figures' column
  struct Case {
    const char* locale;
    // Control bytes and the backslash are escaped in both locales, and only the bytes of the upper
    // half change to glyphs. Slot 3, dated 13 days ahead, is removed because the distance counts
    // in both directions.
    std::vector<std::string> lines;
  };
  // FF is code page 437's no-break space, 81 its u and 84 its a with diaeresis.
  const Case cases[] = {
      {"C",
       {"slot  name              last on" + gap + "days  next run                 player files",
        "   1  Es\\x1Bc\\\\ape\\xFF  02-19-1996" + after + "     0  10.5 days left",
        "   2  tab\\x09here\\x00   " + zeros + "  728587  removed by the next run  2.plr",
        "   3  J\\x81rgen         03-01-1996" + after +
            "   -13  removed by the next run  3.PLR 3_\\x1B\\\\.x 3_1.maz 3_A.dat 3_b.DAT 3_\\x84.x",
        "   5  none              02-17-1996" + after + "     2  8.5 days left"}},
      {"C.UTF-8",
       {"slot  name             last on" + gap + "days  next run                 player files",
        "   1  Es\\x1Bc\\\\ape\u00A0    02-19-1996" + after + "     0  10.5 days left",
        "   2  tab\\x09here\\x00  " + zeros + "  728587  removed by the next run  2.plr",
        "   3  J\u00FCrgen           03-01-1996" + after +
            "   -13  removed by the next run  3.PLR 3_\\x1B\\\\.x 3_1.maz 3_A.dat 3_b.DAT 3_\u00E4.x",
        "   5  none             02-17-1996" + after + "     2  8.5 days left"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    TempDir dir;
    writeOddRoster(dir);
    RunResult result = runNightjob(dir.path(), listOptions({}, c.locale));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(result.out, expected + "occupied: 4, vacant: 46, limit: 10.5, removed by the next run: 2\n");
  }
}

// The files of vacant slots are named on a line of their own, and a run
// leaves them as they are; one day left is said so.
TEST(List, TheFilesOfVacantSlotsAreNamedAsUnclaimedAndTheRunKeepsThem) {
  // The slots named "None" or "Nonesuch" are vacant whatever their date, so their files belong to
  // nobody. Slot 1 is the one occupied slot and shows that a claimed file is kept out of the last
  // line.
  TempDir dir;
  dir.write("limit.fil", "2\r\n");
  dir.write("user.maz", rosterOfSlots({{1, rosterRecord("One", "02-18-1996")},
                                       {2, rosterRecord("None", "02-18-1996")},
                                       {3, rosterRecord("Nonesuch", "01-01-1990")},
                                       {11, rosterRecord("None", "02-18-1996")}},
                                      "01-01-1980"));
  // A name needs no dot after the underscore to count, as 2_9 shows. 51_1.maz is left out because
  // the roster ends at slot 50, and .2_8.maz because it begins with a dot. The line goes by slot
  // number first, so 11_2.MAZ comes after 3_x.dat.
  for (const char* name : {"1_1.maz", "2_1.maz", "2.plr", "3_x.dat", "11_2.MAZ", "51_1.maz", "2_9", ".2_8.maz"}) {
    dir.write(name, "player file");
  }
  RunResult result = runNightjob(dir.path(), listOptions());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            "slot  name  last on     days  next run    player files\n"
            "   1  One   02-18-1996     1  1 day left  1_1.maz\n"
            "occupied: 1, vacant: 49, limit: 2, removed by the next run: 0\n"
            "unclaimed player files: 2.plr 2_1.maz 2_9 3_x.dat 11_2.MAZ\n");

  const Snapshot before = snapshotOf(dir);
  // A real run on the same directory, with the roster as listed, has to bear out that these files
  // are left alone.
  RunResult run = runNightjob(dir.path(), gameRunOptions());
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  for (const char* name : {"2_1.maz", "2.plr", "2_9", "3_x.dat", "11_2.MAZ", "51_1.maz"}) {
    // Reading the file again compares its bytes with those of the snapshot, so a file emptied or
    // rewritten would show as well as one deleted.
    EXPECT_EQ(dir.read(name), before.at(name)) << name;
  }
}

// Parses the document with Python's json and prints, one line for each,
// the top-level values, then for each slot its values with every string
// as the code points of its characters.
constexpr const char* kJsonReader = R"py(
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
points = lambda text: " ".join(str(ord(c)) for c in text)
print(list(doc), doc["format"], doc["directory"], doc["today"], doc["today_iso"], doc["limit"], doc["occupied"],
      doc["vacant"], doc["removed_by_next_run"], ";".join(points(f) for f in doc["unclaimed_files"]), sep="|")
for s in doc["slots"]:
    print(list(s), s["slot"], s["removed_by_next_run"], s["days"], s["days_left"], points(s["name"]),
          points(s["last_on"]), s["last_on_iso"], ";".join(points(f) for f in s["player_files"]), sep="|")
)py";

// The code point of a glyph the console draws, from its UTF-8.
long codePointOf(std::string_view utf8) {
  // The way through unsigned char keeps bytes from 80 up positive. Widened straight from a signed
  // char they would fill the upper bits of the result.
  auto byte = [&](std::size_t i) { return static_cast<long>(static_cast<unsigned char>(utf8[i])); };
  // The length of the glyph picks the form. One byte is the code point itself, two carry 5 + 6
  // bits and three 4 + 6 + 6. C2 A0 gives 2 * 64 + 32 = 160, and E2 98 BA gives 2 * 4096 + 24 * 64
  // + 58 = 9786. No glyph of code page 437 needs four bytes.
  if (utf8.size() == 1) return byte(0);
  if (utf8.size() == 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

// The code points the document should give for bytes: U+0000 for a zero
// byte, else the code page 437 glyph.
std::string pointsOf(std::string_view bytes) {
  std::string points;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // The zero byte is taken out before the glyph lookup, so that it stays apart from the blank
    // and every byte keeps a character of its own.
    points += (points.empty() ? "" : " ") + std::to_string(byte == 0 ? 0 : codePointOf(cp437Glyph(byte)));
  }
  return points;
}

// The document is not compared as text but parsed and printed again as numbers, so the test does
// not depend on how a character is escaped in it. Quotes, line ends and the reader's own separator
// inside a name cannot upset the lines either.
TEST(List, AsJsonItIsOneDocumentAReaderParsesThatKeepsEveryByte) {
  TempDir dir;
  // Every byte value in the names, 16 to a slot, and in a date; a name
  // ending in blanks, which are dropped.
  std::map<int, std::string> records;
  std::vector<std::string> names;
  for (int slot = 1; slot <= 16; ++slot) {
    std::string name;
    for (int value = (slot - 1) * 16; value < slot * 16; ++value) name += static_cast<char>(value);
    // Sixteen bytes and "|end" fill the 20 bytes of the name field exactly. The tail also keeps a
    // blank or zero byte of the sixteen from standing at the end of the name.
    names.push_back(name + "|end");
    records[slot] = rosterRecord(names.back(), "02-1" + std::to_string(slot % 10) + "-1996");
  }
  // The string begins with a zero byte, so its length has to be given. Its ten bytes fill the date
  // field and form no date: the slot is expected with 728587 days, 0 days left and no ISO date.
  const std::string oddDate = std::string("\x00\x01\x7F\"\\\xFF\x80\x1B\n\r", 10);
  records[17] = rosterRecord("Odd date  ", oddDate);
  dir.write("limit.fil", "30.5\r\n");
  dir.write("user.maz", rosterOfSlots(records, "01-01-1980"));
  // The first three are in the order the document gives them, the dot before the underscore and
  // byte 01 before the digit. The last one belongs to slot 3, whose line is the single one among
  // the first 16 with a file.
  const std::vector<std::string> files = {"17.plr", "17_\x01\"\\\x7F\xFF.x", "17_1.maz", "3_1.maz"};
  for (const std::string& name : files) dir.write(name, "player file");
  // The files of vacant slots, which no slot claims.
  const std::vector<std::string> unclaimed = {"20.PLR", "20_1.maz", "33_\x01\\"};
  for (const std::string& name : unclaimed) dir.write(name, "left behind");

  // The listing is saved outside the game directory, to be read by Python from a file of its own.
  TempDir out;
  // In the C locale the table would escape the upper half; the document is expected to carry the
  // glyphs all the same.
  RunResult result = runNightjob(dir.path(), listOptions({"--json"}, "C"));
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  out.write("listing.json", result.out);
  std::istringstream read(commandOutput(shellQuote(NIGHTJOB_PYTHON) + " -c " + shellQuote(kJsonReader) + " " +
                                        shellQuote((out / "listing.json").string())));
  std::vector<std::string> lines;
  for (std::string line; std::getline(read, line);) lines.push_back(line);
  // One line for the top level and one for each of the 17 occupied slots, so that lines[slot] is
  // the line of that slot. A document Python cannot parse prints no lines and ends the test here.
  ASSERT_EQ(lines.size(), 18u) << result.out;

  // Python's dictionaries keep the order of the keys as read, so this also fixes the order of the
  // members. The directory is compared in its canonical form, with any symbolic link on the way to
  // it resolved.
  EXPECT_EQ(lines[0],
            "['format', 'directory', 'today', 'today_iso', 'limit', 'slots', 'unclaimed_files', 'occupied', 'vacant', "
            "'removed_by_next_run']|1|" +
                std::filesystem::canonical(dir.path()).string() + "|02-19-1996|1996-02-19|30.5|17|33|1|" +
                pointsOf(unclaimed[0]) + ";" + pointsOf(unclaimed[1]) + ";" + pointsOf(unclaimed[2]));
  const std::string keys =
      "['slot', 'name', 'last_on', 'last_on_iso', 'days', 'removed_by_next_run', 'days_left', 'player_files']|";
  for (int slot = 1; slot <= 16; ++slot) {
    SCOPED_TRACE(slot);
    int figure = 19 - (10 + slot % 10);
    char expected[64];
    // %g prints the days left as Python prints the number. Slot 3, last on 02-13-1996, has a
    // figure of 6 and 30.5 - 6 = 24.5 left.
    std::snprintf(expected, sizeof expected, "%d|False|%d|%g|", slot, figure, 30.5 - figure);
    EXPECT_EQ(lines[slot], keys + expected + pointsOf(names[slot - 1]) + "|" +
                               pointsOf("02-1" + std::to_string(slot % 10) + "-1996") + "|1996-02-1" +
                               std::to_string(slot % 10) + "|" + (slot == 3 ? pointsOf("3_1.maz") : ""));
  }
  EXPECT_EQ(lines[17], keys + "17|True|728587|0|" + pointsOf("Odd date") + "|" + pointsOf(oddDate) + "|None|" +
                           pointsOf(files[0]) + ";" + pointsOf(files[1]) + ";" + pointsOf(files[2]));

  // The 256 byte values give 256 characters, none of them a control but
  // the zero byte's, ASCII as itself, code page 437 above it.
  std::set<std::string> characters;
  // This checks the helper the expectations rest on: if two bytes shared a character, the document
  // could lose one of them and still match.
  for (int value = 0; value < 256; ++value) characters.insert(pointsOf(std::string(1, static_cast<char>(value))));
  EXPECT_EQ(characters.size(), 256u);
  EXPECT_EQ(pointsOf(std::string("\0\x01\x1F\x7F\x81\xFF A~", 9)), "0 9786 9660 8962 252 160 32 65 126");
}

// The system calls of one listing are walked through in order. The directory's descriptor is
// followed from its opening through the lock to its closing, and every call is checked for a
// change to the file system.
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

  // The pattern has to match the whole name of a call. It also covers write, so the writes that
  // are allowed have to leave the loop before it is applied.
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
    // The two ends of a pipe are remembered by number and forgotten when closed, since the system
    // gives a closed number out again and a later file under it must not be excused.
    if (call.name == "pipe2" && std::regex_match(call.arguments, ends, pipeEnds)) pipes.insert({ends[1], ends[2]});
    if (call.name == "close") pipes.erase(call.arguments);
    if (call.name == "write" && pipes.count(call.arguments.substr(0, call.arguments.find(','))) != 0) continue;
    // The first opening of "." gives the descriptor to follow; a later one does not replace it.
    if (call.name == "openat" && call.arguments.find("\".\"") != std::string::npos && directoryFd.empty()) {
      directoryFd = call.result;
    }
    if (call.name == "flock" && call.arguments.rfind(directoryFd + ",", 0) == 0) {
      // Each flock call on this descriptor has to be a shared one that does not wait, so an
      // explicit unlock would fail here as well.
      EXPECT_NE(call.arguments.find("LOCK_SH|LOCK_NB"), std::string::npos) << call.describe();
      locked = true;
    }
    // Closing the descriptor is what lets the lock go, and it counts only once the lock has been
    // taken.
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
  // Without a line written, the check of the order above would have had nothing to test.
  EXPECT_GE(linesWritten, 1);
}

TEST(List, OnATerminalItWritesTheSameBytesAndDrivesNoScreen) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  // The run with its output captured gives the reference for the run on the terminal.
  const std::string expected = runNightjob(dir.path(), listOptions()).out;
  TempDir logs;
  const std::string log = (logs / "trace").string();
  // strace hands the clock settings to the traced program alone with -E. -xx prints every byte as
  // \xHH and -s keeps long strings whole, so the log holds the exact bytes. The sleep keeps the
  // terminal open after "listed" shows that the listing has ended.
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
  // The bytes are taken from the write calls and not from the screen, because a terminal turns
  // line feeds into carriage return and line feed and drops trailing blanks from view.
  const std::regex write1(R"re(write\(1, "((?:\\x[0-9a-f]{2})*)", \d+\) = \d+)re");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_match(line, match, write1)) {
      // Each byte takes four characters in the log, of which the last two are its hex digits: \x73
      // becomes 0x73, the letter s.
      for (std::size_t at = 0; at + 4 <= match[1].str().size(); at += 4) {
        written += static_cast<char>(std::stoi(match[1].str().substr(at + 2, 2), nullptr, 16));
      }
    }
    // TCSETS and its longer variants set the terminal's modes, which a program that drives the
    // screen would do.
    EXPECT_EQ(line.find("TCSETS"), std::string::npos) << line;
    EXPECT_EQ(line.find("/dev/pts"), std::string::npos) << line;
  }
  EXPECT_EQ(written, expected);
}

TEST(List, AHeldExclusiveLockKeepsItOutAndASharedOneDoesNot) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  const Snapshot before = snapshotOf(dir);
  // The lock belongs to this opening of the directory, so it stands against the binary's own even
  // though the test started it. O_CLOEXEC keeps the descriptor from being passed on to the child.
  int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);

  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  RunResult kept = runNightjob(dir.path(), listOptions());
  // A directory in use has an exit status of its own, 75, apart from the 1 of a failure, and no
  // part of the table is written.
  EXPECT_EQ(kept.exitStatus, 75);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err, "nightjob: another run is working in this directory\n");

  // Another listing holds it shared: a listing goes on, a run is kept out.
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  RunResult listed = runNightjob(dir.path(), listOptions());
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_NE(listed.out.find("occupied: 39, vacant: 11, limit: 30, removed by the next run: 4\n"), std::string::npos);
  // The run needs the directory for itself, so the shared lock that let the listing through stops
  // it.
  EXPECT_EQ(runNightjob(dir.path(), gameRunOptions()).exitStatus, 75);
  ::close(held);
  EXPECT_EQ(snapshotOf(dir), before);
}

// Every case starts from a whole typical game and damages one file, so the line expected can come
// from that damage alone. Both forms of the listing have to fail alike.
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
         // The link leads to a complete roster, so it is refused for being a link and not for what
         // it holds.
         std::filesystem::rename(d / "user.maz", d / "elsewhere");
         std::filesystem::create_symlink("elsewhere", d / "user.maz");
       },
       "user.maz: not a regular file but a symbolic link"},
      {"a directory as limit.fil",
       [](const TempDir& d) {
         std::filesystem::remove(d / "limit.fil");
         std::filesystem::create_directory(d / "limit.fil");
       },
       "limit.fil: not a regular file but a directory"},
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
    // Taken after the damage, so that a listing which mended or created a file would show.
    const Snapshot before = snapshotOf(dir);
    // The same as a JSON listing: no document, only the line.
    for (const std::vector<std::string>& json : {std::vector<std::string>{}, {"--json"}}) {
      RunResult result = runNightjob(dir.path(), listOptions(json));
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.out, "");
      // For these cases only the beginning is fixed. The count of line feeds and the check of the
      // end make sure that it is still a single, finished line.
      if (c.line.ends_with(": ")) {
        EXPECT_EQ(result.err.rfind("nightjob: " + c.line, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(result.err.ends_with("\n"));
      } else {
        EXPECT_EQ(result.err, "nightjob: " + c.line + "\n");
      }
    }
    EXPECT_EQ(snapshotOf(dir), before);
  }
}

TEST(List, RootListsAnotherUsersDirectoryAsThatUserAndHandsNothingOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can change its identity";
  constexpr uid_t kGameUser = 65534;  // nobody
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  // Only the directory changes hands and the files in it stay root's, which is what the owner
  // checks below rely on.
  ASSERT_EQ(::chown(dir.path().c_str(), kGameUser, kGameUser), 0);
  // The data files root's, as an earlier root run may leave them.
  RunResult listed = runNightjob(dir.path(), listOptions());
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  struct stat st {};
  ASSERT_EQ(::stat((dir / "user.maz").c_str(), &st), 0);
  // The roster still belongs to root: the listing did not pass it to the directory's owner.
  EXPECT_EQ(st.st_uid, 0u);

  // Root could read a roster only root may read; the directory's owner cannot.
  ASSERT_EQ(::chmod((dir / "user.maz").c_str(), 0600), 0);
  // The refusal shows that the roster is opened with the identity of the directory's owner, since
  // root itself would not be stopped by mode 0600.
  RunResult refused = runNightjob(dir.path(), listOptions());
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "nightjob: user.maz: Permission denied\n");
  ASSERT_EQ(::stat((dir / "user.maz").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

}  // namespace
}  // namespace nightjob::testing
