#include "run/purge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "files/directory_flush.h"
#include "files/letter_case.h"
#include "files/pattern_delete.h"
#include "files/run_files.h"
#include "run/calendar.h"
#include "run/dry_run_lines.h"
#include "run/presence_probe.h"
#include "run/removal_line.h"
#include "run/roster.h"
#include "text/leading_number.h"
#include "text/number_form.h"

namespace nightjob {
namespace {

// How much of a limit that holds no number its failure line shows.
constexpr std::size_t kShownLimitBytes = 40;

void showRemoval(Console& console, const RosterRecord& record, float figure) {
  console.placeCursor(22, 1);
  writeRemovalLine(console, record, figure);
}

// Deletes the slot's files, the probed N_1.maz after the pattern's other
// matches so that a run stopped half way still finds it and deletes the
// rest next time; the directory is flushed before N_1.maz goes and once
// all are gone, so that no delete is lost behind a later one.
void deletePlayerFiles(Services& services, float slot) {
  int directoryFd = services.workingDirectory.fd();
  auto flushBeforeProbed = [&] { flushDirectory(services.platform, directoryFd, CallSite::current()); };
  bool deleted = false;
  forPlayerFilePatterns(services.directory, slot, [&](const Text& pattern, const Text& probed) {
    patternDelete(services.platform, services.directory, services.channel, pattern, probed, flushBeforeProbed);
    deleted = true;
  });
  if (deleted) flushDirectory(services.platform, directoryFd, CallSite::current());
}

// A dry run names, after the removal line, the files the deletes took.
void deletePlayerFilesOf(Services& services, float slot) {
  if (services.dryRun == nullptr) return deletePlayerFiles(services, slot);
  services.dryRun->deletedNames.clear();
  deletePlayerFiles(services, slot);
  services.dryRunLines.showWouldDelete(services.platform, services.console, *services.dryRun);
}

// Judges the occupied slot in the record buffer and, when it is to be
// freed, shows its removal line, deletes its files and makes the record
// vacant. Whether it was freed.
bool freeSlot(RunState& state, Services& services, float slot) {
  RosterRecord& record = state.record;
  SlotVerdict verdict = judgeSlot(state, record);
  if (!verdict.freed) return false;
  showRemoval(services.console, record, verdict.figure);
  if (services.dryRun != nullptr) services.dryRunLines.noteRemoval(record, verdict.figure);
  makeVacant(record, services.platform);
  deletePlayerFilesOf(services, slot);
  return true;
}

}  // namespace

SlotVerdict judgeSlot(const RunState& state, const RosterRecord& record, const CallSite& site) {
  LastOnVerdict verdict = lastOnEvaluation(state.months, record.lastOn(), site);
  float figure = state.today - verdict.dayNumber;
  return SlotVerdict{figure, verdict.tooOld || std::fabs(figure) > state.inactivityLimit};
}

void forPlayerFilePatterns(Directory& directory, float slot,
                           const std::function<void(const Text& pattern, const Text& probed)>& each) {
  Text number = slotText(slot);
  Text nul = characterOf(0);
  Text firstMaze = join(number, "_1.maz");
  if (presenceProbe(directory, join(firstMaze, nul)) == 0) each(join(number, "_*.*"), firstMaze);
  Text playerFile = join(number, ".plr");
  if (presenceProbe(directory, join(playerFile, nul)) == 0) each(playerFile, playerFile);
}

std::vector<std::string> unclaimedPlayerFiles(Directory& directory, const std::vector<float>& vacantSlots) {
  std::vector<std::string> names;
  for (float slot : vacantSlots) {
    std::size_t first = names.size();
    Text number = slotText(slot);
    for (const Text& pattern : {join(number, "_*.*"), join(number, ".plr")}) {
      CallSite site = CallSite::current();
      for (const DirectoryEntry& entry : directory.matching(directory.resolve(pattern, true, site), site)) {
        names.push_back(entry.name);
      }
    }
    std::sort(names.begin() + static_cast<std::ptrdiff_t>(first), names.end(), foldedOrderLess);
  }
  return names;
}

void readInactivityLimit(RunState& state, FileServices& services) {
  TextFile& limitFile = services.textFile;
  limitFile.openForReading(kLimitFile);
  Text item = limitFile.readNumberItemAsRead();
  // It would read as 0, and a limit of 0 frees everyone not on today: a
  // typo must not cost every player.
  if (!holdsADigit(item)) {
    std::string shown = item.substr(0, kShownLimitBytes);
    raiseFailure(FailureNumber::TypeMismatch, CallSite::current(),
                 {limitFile.storedName(),
                  "its first line holds no number (\"" + shown + "\"); a limit of 0 would free every player"});
  }
  state.inactivityLimit = numberItemValue(item);
  limitFile.close();
}

void inactivePlayerPurge(RunState& state, Services& services) {
  readInactivityLimit(state, services);
  RecordFile& roster = services.recordFile;
  RosterRecord& record = state.record;
  roster.open(kRosterFile, RosterRecord::kSize);
  // The game or the shell may have removed or cut the roster since the backup.
  requireWholeRoster(roster.size(), roster.storedName());
  std::vector<float> vacantSlots;
  for (float slot = 1; slot <= kSlotCount; ++slot) {
    roster.read(recordNumberOf(slot), record.bytes);
    bool vacant = isVacant(record);
    bool freed = !vacant && freeSlot(state, services, slot);
    roster.write(recordNumberOf(slot), record.bytes);
    // A slot that stays is written back as it was read.
    if (freed) roster.flush();
    if (vacant || freed) vacantSlots.push_back(slot);
  }
  roster.close();
  if (services.dryRun != nullptr) {
    services.dryRunLines.noteUnclaimed(unclaimedPlayerFiles(services.directory, vacantSlots));
  }
}

}  // namespace nightjob
