#include "run/roster.h"

#include "files/shell_command.h"
#include "run/presence_probe.h"
#include "text/clock_text.h"

namespace nightjob {
namespace {

constexpr const char* kRosterFile = "user.maz";
constexpr const char* kBackupFile = "user.bak";

// The name a file is stored under, or the run's own spelling when missing.
std::string storedNameOf(Directory& directory, std::string_view name) {
  std::optional<DirectoryEntry> entry = directory.find(name, CallSite::current());
  return entry ? entry->name : std::string(name);
}

}  // namespace

void makeVacant(RosterRecord& record, Platform& platform) {
  textIntoField(firstCharacters(join(kVacantPrefix, "                                "), 20), record.name());
  textIntoField(dateText(platform), record.lastOn());
}

void rosterCheckAndBackup(RunState& state, Services& services) {
  if (presenceProbe(services.directory, join(kRosterFile, characterOf(0))) == -1) {
    makeVacant(state.record, services.platform);
    services.console.writeTextLine("Creating User.maz file");
    RecordFile& roster = services.recordFile;
    roster.open(kRosterFile, RosterRecord::kSize);
    for (int slot = 1; slot <= kSlotCount; ++slot) roster.write(slot, state.record.bytes);
    roster.close();
  }
  // The copy names the files as they are stored: only letter-case variants
  // of the fixed names, quoted all the same.
  std::string copy = "cp " + shellQuoted(storedNameOf(services.directory, kRosterFile)) + " " +
                     shellQuoted(storedNameOf(services.directory, kBackupFile));
  shellCommand(services.platform, services.console, services.directory, copy);
}

}  // namespace nightjob
