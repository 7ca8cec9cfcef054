/*
 * Builds small game directories for runs of the program and judges what a run left in them.
 * populateGame lays out the files, gameRunOptions and useShell set how the run is started, and
 * snapshotOf reads a directory into a map from name to bytes. A test takes one snapshot before the
 * run, one after a run that went through and one after the run that stopped early, and
 * inconsistency compares the three and returns its complaints as text. valueOr can stand a marker
 * in for a missing file, which keeps absent and empty apart.
 */
#include "game_directory.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_files.h"

namespace nightjob::testing {
const std::string kDefaultDaily = dailyFile("01/01/1980", "7", "7", "7", "7");
// The literal is in two parts because a hex escape takes in every hex digit that follows: in one
// piece, the a and b of the word would join the escape.
const std::string kAbsentFile =
    "\x01"
    "absent";

std::string valueOr(const Snapshot& files, const std::string& name, const std::string& otherwise) {
  auto found = files.find(name);
  return found == files.end() ? otherwise : found->second;
}

// 12_A.dat gives 12, while daily2.fil and a bare 48 give 0. More digits than an int can hold make
// std::stoi throw.
int slotOfPlayerFile(const std::string& name) {
  std::size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  if (digits == 0 || digits == name.size() || (name[digits] != '_' && name[digits] != '.')) return 0;
  return std::stoi(name.substr(0, digits));
}

void populateGame(const TempDir& dir, const GameFiles& files) {
  if (!files.limit.empty()) dir.write("limit.fil", files.limit);
  if (!files.daily.empty()) dir.write(files.dailyName, files.daily);
  if (!files.roster.empty()) dir.write("user.maz", files.roster);
  if (!files.backup.empty()) dir.write("user.bak", files.backup);
  for (const std::string& name : files.playerFiles) dir.write(name, name);
}

void populateGame(const TempDir& dir, GameKind kind) {
  if (kind == GameKind::Fresh) return populateGame(dir, GameFiles{});
  std::string roster;
  for (int slot = 1; slot <= 50; ++slot) {
    // Away is tested before vacant, so slot 48 keeps a player although it lies above 40. The
    // players who stay get dates from 02-10 to 02-19, at most nine days before kGameDay; slot 13
    // gets 02-13-1996.
    bool away = slot == 3 || slot == 7 || slot == 12 || slot == 48;
    bool vacant = slot == 2 || slot == 9 || slot > 40;
    if (away) {
      roster += rosterRecord("Player" + std::to_string(slot), slot == 7 ? "12-31-1992" : "01-15-1995");
    } else if (vacant) {
      roster += rosterRecord("None", "02-01-1996");
    } else {
      roster += rosterRecord("Player" + std::to_string(slot), "02-1" + std::to_string(slot % 10) + "-1996");
    }
  }
  populateGame(dir, {.daily = dailyFile("02-18-1996", "7", "12", "55", "81"),
                     .roster = roster,
                     .backup = "an older backup",
                     .playerFiles = {"3_1.maz", "3_2.maz", "3.plr", "7.plr", "7_2.maz", "12_1.maz", "12_A.dat",
                                     "48_1.maz", "48.plr", "5_1.maz", "5.plr", "13_1.maz"}});
}

RunOptions gameRunOptions() {
  return RunOptions{.fakeTime = kGameDay, .environment = {{"TZ", "UTC0"}, {"COMSPEC", "\x01unset"}}};
}

Snapshot snapshotOf(const TempDir& dir) {
  Snapshot files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename();
    // is_regular_file follows links, so without the second test a link to an ordinary file would
    // be recorded with its target's bytes.
    files[name] = entry.is_regular_file() && !entry.is_symlink() ? dir.read(name) : std::string();
  }
  return files;
}

bool isRewrittenDaily(const std::string& daily) {
  if (daily.rfind(std::string(kGameDate) + "\r\n", 0) != 0) return false;
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = daily.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  return lines == 5 && daily.ends_with(" \r\n");
}

std::string inconsistency(const Snapshot& now, const Snapshot& before, const Snapshot& clean, bool temporaryAllowed) {
  const std::string& absent = kAbsentFile;
  std::ostringstream wrong;

  std::string daily = valueOr(now, "daily2.fil", absent);
  std::string oldDaily = valueOr(before, "daily2.fil", absent);
  bool dailyNew = daily == valueOr(clean, "daily2.fil", absent);
  if (daily != oldDaily && !dailyNew && !(oldDaily == absent && daily == kDefaultDaily)) {
    wrong << "daily2.fil is neither old nor new: \"" << daily << "\"; ";
  }

  // The roster: new slots 1..written, old ones after.
  std::string roster = valueOr(now, "user.maz", absent);
  // A missing roster counts as empty here, so on a first run the expected bytes are just the first
  // k new records.
  std::string oldRoster = valueOr(before, "user.maz", "");
  std::string newRoster = valueOr(clean, "user.maz", "");
  // Slots that are the same before and after leave the point of the stop
  // open: it lies from `leastWritten` to `mostWritten`.
  int leastWritten = -1;
  int mostWritten = -1;
  if (roster == absent) {
    if (before.count("user.maz") != 0) wrong << "user.maz is gone; ";
    leastWritten = mostWritten = 0;
  } else {
    // Tries each stopping point: k records from the clean run, then the old ones, so k = 3 cuts at
    // byte 90. If slot 3 is the first record that changes, an untouched roster matches k = 0, 1
    // and 2, giving leastWritten 0 and mostWritten 2.
    for (int k = 0; k <= 50; ++k) {
      std::size_t cut = static_cast<std::size_t>(k) * kRosterRecordBytes;
      std::string expected = newRoster.substr(0, cut) + (cut < oldRoster.size() ? oldRoster.substr(cut) : "");
      if (roster != expected) continue;
      if (leastWritten < 0) leastWritten = k;
      mostWritten = k;
    }
    if (leastWritten < 0) wrong << "user.maz is not new slots followed by old ones; ";
  }

  // Player files, and every other file.
  for (const auto& [name, bytes] : before) {
    if (name == "daily2.fil" || name == "user.maz" || name == "user.bak") continue;
    int slot = slotOfPlayerFile(name);
    bool isNow = now.count(name) != 0;
    bool deletedByCleanRun = clean.count(name) == 0;
    // A slot's files may go before its record is written, so one slot beyond mostWritten is
    // allowed: with mostWritten 2, files of slot 3 may be gone, but not those of slot 7. The test
    // for kept files uses leastWritten instead, so an ambiguous roster is given the benefit of the
    // doubt both ways.
    if (!isNow && (!deletedByCleanRun || slot == 0 || slot > mostWritten + 1)) {
      wrong << name << " was deleted; ";
    } else if (isNow && deletedByCleanRun && slot != 0 && slot <= leastWritten) {
      wrong << name << " was kept for a freed slot already written; ";
    } else if (isNow && now.at(name) != bytes) {
      wrong << name << " changed; ";
    }
  }

  // The backup: the old one, or a copy of the roster as it was before.
  std::string backup = valueOr(now, "user.bak", absent);
  std::string oldBackup = valueOr(before, "user.bak", absent);
  std::string copy = valueOr(before, "user.maz", "");
  bool rosterBefore = before.count("user.maz") != 0;
  // A changed record or a new daily2.fil shows that the run got beyond the backup; from then on
  // the old user.bak is no longer accepted.
  bool pastCopy = (rosterBefore && leastWritten > 0) || (dailyNew && daily != oldDaily);
  // With no old roster to copy, what the clean run left as user.bak, or its absence, is the
  // reference.
  if (!rosterBefore) copy = valueOr(clean, "user.bak", absent);
  if (backup != copy && (pastCopy || backup != oldBackup)) wrong << "user.bak is neither old nor the copy; ";

  for (const auto& [name, bytes] : now) {
    if (before.count(name) != 0 || clean.count(name) != 0) continue;
    if (!(temporaryAllowed && name.front() == '.')) wrong << "a new entry " << name << "; ";
  }
  return wrong.str();
}

void useShell(const TempDir& dir, const std::string& name, const std::string& before, RunOptions& options) {
  dir.write(name, "#!/bin/sh\n" + before + "\nexec /bin/sh \"$@\"\n");
  // ASSERT_EQ returns from this function only: after a failed chmod COMSPEC stays as it was and
  // the caller goes on.
  ASSERT_EQ(::chmod((dir / name).c_str(), 0755), 0);
  options.environment["COMSPEC"] = (dir / name).string();
}

void giveAll(const std::filesystem::path& dir, uid_t owner, gid_t group) {
  ASSERT_EQ(::chown(dir.c_str(), owner, group), 0);
  // The iterator does not descend, so entries inside a subdirectory keep their owner.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    ASSERT_EQ(::lchown(entry.path().c_str(), owner, group), 0);
}

uid_t orphanUid() {
  uid_t orphan = 12345;
  while (::getpwuid(orphan) != nullptr) ++orphan;
  return orphan;
}

}  // namespace nightjob::testing
