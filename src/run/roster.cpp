#include "run/roster.h"

#include <cstddef>
#include <optional>
#include <string>

#include "files/presence_probe.h"
#include "files/run_files.h"
#include "text/clock_text.h"

namespace nightjob {
namespace {

// No roster beside a backup: the roster was lost (a first night has no
// backup), and a vacant one made now would be copied over the only copy
// of the players, tonight or the next night. "File not found" at the
// probe's place, with the way out.
void refuseLostRoster(Directory& directory, const CallSite& probeSite) {
  CallSite site = CallSite::current();
  std::optional<DirectoryEntry> backup = directory.find(directory.resolve(kBackupFile, false, site), site);
  if (!backup) return;
  const std::string& name = backup->name;
  raiseFailure(
      FailureNumber::FileNotFound, probeSite,
      {std::string(kRosterFile), "missing, while " + name + " holds the last backup; restore it (cp " + name + " " +
                                     std::string(kRosterFile) + ") or remove " + name + " to start an empty roster"});
}

// The end of a copy command's output that was not relayed.
std::string droppedOutputLine(std::size_t dropped) {
  return "nightjob: the copy command wrote " + std::to_string(dropped) + " bytes more; they are not shown\n";
}

}  // namespace

void makeVacant(RosterRecord& record, const Clock& clock) {
  textIntoField(firstCharacters(join(kVacantPrefix, "                                "), 20), record.name());
  textIntoField(clock.date(), record.lastOn());
}

void rosterCheckAndBackup(RunState& state, Services& services) {
  Directory& directory = services.directory;
  CallSite probeSite = CallSite::current();
  if (presenceProbe(directory, join(kRosterFile, characterOf(0)), probeSite) == -1) {
    refuseLostRoster(directory, probeSite);
    makeVacant(state.record, services.clock);
    services.console.writeTextLine("Creating User.maz file");
    RecordFile& roster = services.recordFile;
    roster.createWhole(kRosterFile, RosterRecord::kSize);
    for (int slot = 1; slot <= kSlotCount; ++slot) roster.write(slot, state.record.bytes);
    roster.close();
  }
  services.game.backUpRoster(services.console,
                             [&](std::size_t dropped) { services.operatorLines.warn(droppedOutputLine(dropped)); });
}

}  // namespace nightjob
