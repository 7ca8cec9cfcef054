#include "run/purge.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "files/removal_line.h"
#include "files/run_files.h"
#include "run/calendar.h"
#include "run/roster.h"
#include "text/leading_number.h"

namespace nightjob {
namespace {

// How much of a limit that holds no number its failure line shows.
constexpr std::size_t kShownLimitBytes = 40;

void showRemoval(Console& console, const RosterRecord& record, float figure) {
  console.placeCursor(22, 1);
  writeRemovalLine(console, record, figure);
}

// Judges the occupied slot in the record buffer and, when it is to be
// freed, shows its removal line, deletes its files and makes the record
// vacant. Whether it was freed.
bool freeSlot(RunState& state, Services& services, float slot) {
  RosterRecord& record = state.record;
  SlotVerdict verdict = judgeSlot(state, record);
  if (!verdict.freed) return false;
  showRemoval(services.console, record, verdict.figure);
  services.game.slotFreed(record, verdict.figure);
  makeVacant(record, services.clock);
  services.game.deletePlayerFiles(slot, services.console);
  return true;
}

}  // namespace

SlotVerdict judgeSlot(const RunState& state, const RosterRecord& record, const CallSite& site) {
  LastOnVerdict verdict = lastOnEvaluation(state.months, record.lastOn(), site);
  float figure = state.today - verdict.dayNumber;
  return SlotVerdict{figure, verdict.tooOld || std::fabs(figure) > state.inactivityLimit};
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
  services.game.purgeDone(vacantSlots);
}

}  // namespace nightjob
