/*
 * Supplies directories for power-cut tests and judges the states a cut may leave on the disk.
 * twoNights runs the program twice on one directory, records the first run's disk operations, and
 * keeps the snapshots and results as the reference. From them it works out which slots the first
 * night freed, which files it deleted and which slot each operation served. recordingFaults checks
 * the recording itself, crashStateFaults a state left by a cut in the first night, and
 * nextNightFaults what the following night made of such a state. Each returns its complaints as
 * text, empty when there are none.
 */
#include "power_cut_nights.h"

#include <algorithm>
#include <cstddef>
#include <sstream>

#include "data_files.h"

namespace nightjob::testing {
namespace {

// The same day in two forms, to be changed together: the clock for nextNightOptions, and the date
// line nextNightFaults looks for.
constexpr const char* kNextDay = "1996-02-20 12:00:00";
constexpr const char* kNextDate = "02-20-1996";
const char* const kDataFiles[] = {"daily2.fil", "user.maz", "user.bak"};

bool isDataFile(const std::string& name) {
  for (const char* data : kDataFiles) {
    if (name == data) return true;
  }
  return false;
}

// Slots count from 1, so slot 18 begins at byte 510. A slot past the end gives an empty string,
// which isVacant does not take for a vacant record.
std::string recordOf(const std::string& roster, int slot) {
  std::size_t at = static_cast<std::size_t>(slot - 1) * kRosterRecordBytes;
  return at < roster.size() ? roster.substr(at, kRosterRecordBytes) : std::string();
}

// Only the first four letters are tested, so no player in these rosters may have a name that
// begins with them.
bool isVacant(const std::string& record) { return record.starts_with("None"); }

// A night of players with files, one freed only on the next day (30 days
// away on the first, 31 on the second, with a limit of 30).
GameFiles typicalNight() {
  // Slots 3, 7 and 12 are over the limit on the first night, slot 12 with 40 days. Slot 20 is the
  // one that waits for the second.
  return {.daily = dailyFile("02-18-1996", "7", "12", "55", "81"),
          .roster = rosterOfSlots({{1, rosterRecord("Arnulf", "02-18-1996")},
                                   {3, rosterRecord("Brunhild", "01-15-1995")},
                                   {7, rosterRecord("Cedric", "12-31-1992")},
                                   {12, rosterRecord("Dagny", "01-10-1996")},
                                   {13, rosterRecord("Eirik", "02-10-1996")},
                                   {20, rosterRecord("Freya", "01-20-1996")},
                                   {33, rosterRecord("Gorm", "02-19-1996")}},
                                  "02-01-1996"),
          .playerFiles = {"1_1.maz", "1.plr", "3_1.maz", "3_2.maz", "3_A.dat", "3.plr", "7_1.maz", "7.plr", "12.plr",
                          "13_1.maz", "13_2.maz", "20_1.maz", "20.plr", "33.plr"}};
}

// Twelve players freed, slots 14 to 25, whose records cross the 512-byte
// boundary (slot 18 lies at 510 to 539).
GameFiles manyFreed() {
  std::map<int, std::string> records;
  std::vector<std::string> files;
  // These players have been away 45 days on the first night. Even slots get a third file, which
  // makes 30 files to delete in all.
  for (int slot = 14; slot <= 25; ++slot) {
    records[slot] = rosterRecord("Gone" + std::to_string(slot), "01-05-1996");
    std::string number = std::to_string(slot);
    files.insert(files.end(), {number + "_1.maz", number + ".plr"});
    if (slot % 2 == 0) files.push_back(number + "_2.dat");
  }
  for (int slot : {26, 27}) {
    records[slot] = rosterRecord("Stays" + std::to_string(slot), "02-15-1996");
    files.push_back(std::to_string(slot) + "_1.maz");
  }
  // Away exactly 30 days on the first night and 31 on the second, so this slot is freed by the
  // second run.
  records[30] = rosterRecord("Tomorrow", "01-20-1996");
  files.insert(files.end(), {"30_1.maz", "30.plr"});
  return {.daily = dailyFile("02-18-1996", "3", "40", "60", "80"),
          .roster = rosterOfSlots(records, "02-01-1996"),
          .playerFiles = files};
}

}  // namespace

const std::vector<PowerCutNight>& powerCutNights() {
  static const std::vector<PowerCutNight> nights = [] {
    GameFiles noDaily = typicalNight();
    // An empty string makes populateGame leave the file out.
    noDaily.daily.clear();
    // A first night: no roster and no backup yet, so the roster is created.
    GameFiles noRoster = typicalNight();
    noRoster.roster.clear();
    GameFiles existingBackup = typicalNight();
    // This backup differs from the typical roster, for example in the date of slot 13, so
    // crashStateFaults can tell the old user.bak from a new copy.
    existingBackup.backup = rosterOfSlots({{3, rosterRecord("Brunhild", "01-15-1995")},
                                           {7, rosterRecord("Cedric", "12-31-1992")},
                                           {13, rosterRecord("Eirik", "02-01-1996")}},
                                          "01-01-1996");
    return std::vector<PowerCutNight>{{"typical night", typicalNight(), 2},
                                      {"many players freed", manyFreed(), 3},
                                      {"no daily2.fil", noDaily, 2},
                                      {"no roster", noRoster, 3},
                                      {"an existing user.bak", existingBackup, 2}};
  }();
  return nights;
}

RunOptions nextNightOptions() {
  RunOptions options = gameRunOptions();
  options.fakeTime = kNextDay;
  return options;
}

TwoNights twoNights(const GameFiles& files) {
  TwoNights nights;
  TempDir dir;
  populateGame(dir, files);
  nights.before = snapshotOf(dir);
  nights.recording = recordRun(dir, gameRunOptions(), &nights.first);
  nights.afterFirst = snapshotOf(dir);
  // The second run works on what the first one left, so the snapshot between them has to be taken
  // before it starts.
  nights.second = runNightjob(dir.path(), nextNightOptions());
  nights.afterSecond = snapshotOf(dir);

  std::string rosterBefore = valueOr(nights.before, "user.maz");
  std::string rosterAfter = valueOr(nights.afterFirst, "user.maz");
  // Without a roster before the night no slot counts as freed, and freedFirst stays empty.
  for (int slot = 1; rosterBefore != kAbsentFile && slot <= 50; ++slot) {
    if (!isVacant(recordOf(rosterBefore, slot)) && isVacant(recordOf(rosterAfter, slot)))
      nights.freedFirst.insert(slot);
  }
  for (const auto& [name, bytes] : nights.before) {
    // A file that belongs to no slot is entered under 0, which freedFirst never holds, so
    // recordingFaults reports its deletion.
    if (!isDataFile(name) && nights.afterFirst.count(name) == 0) nights.deleted[slotOfPlayerFile(name)].insert(name);
  }
  for (const DiskOp& op : nights.recording.ops) {
    int slot = 0;
    if (op.kind == DiskOp::Kind::Unlink) slot = slotOfPlayerFile(op.name);
    // A write at offset 60 belongs to slot 3. One that covers several records counts for the first
    // of them.
    if (op.kind == DiskOp::Kind::Write && op.file == "user.maz")
      slot = static_cast<int>(op.offset / kRosterRecordBytes) + 1;
    if (nights.freedFirst.count(slot) == 0) slot = 0;
    // Flushes, directory syncs and closes get -1, which slotAtCut passes over. This has to follow
    // the test for freed slots, which would turn the -1 into 0.
    if (op.isFileFlush() || op.kind == DiskOp::Kind::DirectorySync || op.kind == DiskOp::Kind::Close) slot = -1;
    nights.slotOfOp.push_back(slot);
  }
  return nights;
}

std::string TwoNights::recordingFaults() const {
  std::ostringstream wrong;
  if (recording.before.files() != before) wrong << "the recording does not start from the directory; ";
  if (recording.afterOps(recording.ops.size()).files() != afterFirst) {
    wrong << "the recording does not replay to the directory the night left; ";
  }
  for (const auto& [slot, names] : deleted) {
    if (freedFirst.count(slot) == 0)
      wrong << "the night deleted files of a slot it did not free: " << *names.begin() << "; ";
  }
  return wrong.str();
}

// Gives the slot being worked on after the first `cut` operations. With slotOfOp 0, 3, -1, 7 and a
// cut of 3, the -1 is skipped and the answer is 3; a cut of 4 gives 7. The result is 0 when the
// last operation that counts served no freed slot, or when there is none.
int TwoNights::slotAtCut(std::size_t cut) const {
  for (std::size_t i = std::min(cut, slotOfOp.size()); i > 0; --i) {
    if (slotOfOp[i - 1] >= 0) return slotOfOp[i - 1];
  }
  return 0;
}

std::string TwoNights::crashStateFaults(const Snapshot& state, std::size_t cut) const {
  std::ostringstream wrong;
  std::string daily = valueOr(state, "daily2.fil");
  std::string oldDaily = valueOr(before, "daily2.fil");
  bool defaultDaily = oldDaily == kAbsentFile && daily == kDefaultDaily;
  if (daily != oldDaily && daily != valueOr(afterFirst, "daily2.fil") && !defaultDaily) {
    wrong << "daily2.fil is torn: \"" << daily << "\"; ";
  }

  std::string roster = valueOr(state, "user.maz");
  std::string oldRoster = valueOr(before, "user.maz");
  std::string newRoster = valueOr(afterFirst, "user.maz");
  if (roster == kAbsentFile) {
    // The length is compared with the new roster only, so a night that starts with a roster must
    // leave it the same length.
    if (oldRoster != kAbsentFile) wrong << "user.maz is gone; ";
  } else if (roster.size() != newRoster.size()) {
    wrong << "user.maz has " << roster.size() << " bytes; ";
  } else {
    // Each record is judged by itself, so old and new ones may be mixed in any order. That is
    // looser than inconsistency, which wants the new records first.
    for (int slot = 1; slot <= static_cast<int>(roster.size() / kRosterRecordBytes); ++slot) {
      std::string record = recordOf(roster, slot);
      if (record != recordOf(newRoster, slot) && (oldRoster == kAbsentFile || record != recordOf(oldRoster, slot))) {
        wrong << "record " << slot << " is neither old nor new; ";
      }
    }
  }

  bool removalSurvived = false;
  int atCut = slotAtCut(cut);
  // A freed slot's files must be gone for good before its record turns vacant, and one slot must
  // be finished before the next is begun. So a vacant record may keep no files, and a record that
  // still names its player may have lost files only if it is the slot at the cut: a cut while slot
  // 7 is served excuses slot 7, not slot 3.
  for (int slot : freedFirst) {
    bool vacant = roster != kAbsentFile && isVacant(recordOf(roster, slot));
    std::string kept;
    std::size_t gone = 0;
    // A freed player without files has no entry in `deleted`, and at() would throw for it.
    for (const std::string& name : deleted.count(slot) != 0 ? deleted.at(slot) : std::set<std::string>()) {
      if (state.count(name) == 0) {
        ++gone;
      } else {
        kept += " " + name;
      }
    }
    removalSurvived = removalSurvived || vacant || gone > 0;
    if (vacant && !kept.empty()) wrong << "slot " << slot << " is vacant but keeps" << kept << "; ";
    if (!vacant && gone > 0 && slot != atCut)
      wrong << "slot " << slot << " still names its player, " << gone << " of its files gone; ";
  }

  for (const auto& [name, bytes] : before) {
    if (isDataFile(name)) continue;
    bool deletedByNight = afterFirst.count(name) == 0;
    auto now = state.find(name);
    if (now == state.end() && !deletedByNight) wrong << name << " of a player who stays is gone; ";
    if (now != state.end() && now->second != bytes) wrong << name << " changed; ";
  }
  for (const auto& [name, bytes] : state) {
    // Names that begin with a dot are let through, as a cut may leave a temporary file behind.
    if (before.count(name) == 0 && !isDataFile(name) && !name.starts_with(".")) wrong << "a new entry " << name << "; ";
  }

  // The new backup replaces the old one whole, once it is on the disk.
  std::string backup = valueOr(state, "user.bak");
  if (backup != valueOr(before, "user.bak") && backup != valueOr(afterFirst, "user.bak")) {
    wrong << "user.bak is neither the old backup nor the new one (" << backup.size() << " bytes); ";
  }
  // Once any file or record of a freed slot is gone, the backup is the only full copy of the old
  // roster, so the older user.bak is no longer good enough here.
  if (removalSurvived && backup != oldRoster) {
    wrong << "a removal survived but user.bak is not the roster before the purge ("
          << (backup == kAbsentFile ? "absent" : std::to_string(backup.size()) + " bytes") << "); ";
  }
  return wrong.str();
}

// `next` is the run made on a crash state and `after` the directory it left; both are held against
// the second night that followed an uncut first one.
std::string TwoNights::nextNightFaults(const RunResult& next, const Snapshot& after) const {
  std::ostringstream wrong;
  if (next.exitStatus != second.exitStatus) wrong << "exit status " << next.exitStatus << "; ";
  if (next.out.find(" in module NIGHTJOB at address ") != std::string::npos) wrong << "a failure: " << next.out << "; ";
  std::string daily = valueOr(after, "daily2.fil");
  // A missing file fails here too, since the marker does not begin with the date. The four numbers
  // are not compared.
  if (!daily.starts_with(std::string(kNextDate) + "\r\n") || std::count(daily.begin(), daily.end(), '\n') != 5) {
    wrong << "daily2.fil is not the next day's: \"" << daily << "\"; ";
  }
  std::string roster = valueOr(after, "user.maz");
  std::string expected = valueOr(afterSecond, "user.maz");
  if (roster.size() != expected.size()) {
    wrong << "user.maz has " << roster.size() << " bytes; ";
  } else {
    for (int slot = 1; slot <= static_cast<int>(roster.size() / kRosterRecordBytes); ++slot) {
      std::string record = recordOf(roster, slot);
      std::string reference = recordOf(expected, slot);
      // Two vacant records count as equal whatever their other bytes, since the slot may have been
      // freed on a different night than in the reference. A player's record must match in full.
      if (isVacant(record) != isVacant(reference) || (!isVacant(record) && record != reference)) {
        wrong << "slot " << slot << " holds \"" << record << "\", not \"" << reference << "\"; ";
      }
    }
  }
  for (const auto& [name, bytes] : afterSecond) {
    // The daily file and the roster were judged above, and the bytes of user.bak are not compared.
    if (isDataFile(name)) continue;
    auto now = after.find(name);
    if (now == after.end()) {
      wrong << name << " is gone; ";
    } else if (now->second != bytes) {
      wrong << name << " changed; ";
    }
  }
  for (const auto& [name, bytes] : after) {
    // Names with a leading dot are not excused here: the next night has to clear away whatever
    // temporary file the cut left.
    if (afterSecond.count(name) == 0) wrong << name << " is left; ";
  }
  return wrong.str();
}

}  // namespace nightjob::testing
