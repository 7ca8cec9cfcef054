#include "run/purge.h"

#include <cmath>

#include "files/pattern_delete.h"
#include "run/calendar.h"
#include "run/dry_run_lines.h"
#include "run/presence_probe.h"
#include "run/roster.h"
#include "text/number_form.h"

namespace nightjob {
namespace {

bool isVacant(const RosterRecord& record) { return firstCharacters(fieldAsText(record.name()), 4) == kVacantPrefix; }

void showRemoval(Console& console, const RosterRecord& record, float figure) {
  console.placeCursor(22, 1);
  console.writeText("Removed: ");
  console.writeText(fieldAsText(record.name()));
  console.writeText(" last on:");
  console.writeText(fieldAsText(record.lastOn()));
  console.writeText(" # days:");
  console.writeNumberLine(figure);
}

void deletePlayerFiles(Services& services, float slot) {
  Text number = slotText(slot);
  Text nul = characterOf(0);
  if (presenceProbe(services.directory, join(join(number, "_1.maz"), nul)) == 0) {
    patternDelete(services.platform, services.directory, services.channel, join(number, "_*.*"));
  }
  Text playerFile = join(number, ".plr");
  if (presenceProbe(services.directory, join(playerFile, nul)) == 0) {
    patternDelete(services.platform, services.directory, services.channel, playerFile);
  }
}

// A dry run names, after the removal line, the files the deletes took.
void deletePlayerFilesOf(Services& services, float slot) {
  if (services.dryRun == nullptr) return deletePlayerFiles(services, slot);
  services.dryRun->deletedNames.clear();
  deletePlayerFiles(services, slot);
  showWouldDelete(services.platform, services.console, *services.dryRun);
}

}  // namespace

void inactivePlayerPurge(RunState& state, Services& services) {
  TextFile& limitFile = services.textFile;
  limitFile.openForReading("limit.fil");
  state.inactivityLimit = limitFile.readNumberItem();
  limitFile.close();

  RecordFile& roster = services.recordFile;
  RosterRecord& record = state.record;
  roster.open("user.maz", RosterRecord::kSize);
  // The game or the shell may have removed or cut the roster since the backup.
  requireWholeRoster(roster.size(), services.channel.storedName);
  for (float slot = 1; slot <= kSlotCount; ++slot) {
    roster.read(recordNumberOf(slot), record.bytes);
    if (!isVacant(record)) {
      LastOnVerdict verdict = lastOnEvaluation(state.months, record.lastOn());
      float figure = state.today - verdict.dayNumber;
      if (verdict.tooOld || std::fabs(figure) > state.inactivityLimit) {
        showRemoval(services.console, record, figure);
        makeVacant(record, services.platform);
        deletePlayerFilesOf(services, slot);
      }
    }
    roster.write(recordNumberOf(slot), record.bytes);
  }
  roster.close();
}

}  // namespace nightjob
