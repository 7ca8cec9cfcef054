#include "run/roster.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "files/backup_copy.h"
#include "files/data_file.h"
#include "files/run_files.h"
#include "files/shell_command.h"
#include "run/presence_probe.h"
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

bool isVacant(const RosterRecord& record) { return firstCharacters(fieldAsText(record.name()), 4) == kVacantPrefix; }

void makeVacant(RosterRecord& record, Platform& platform) {
  textIntoField(firstCharacters(join(kVacantPrefix, "                                "), 20), record.name());
  textIntoField(dateText(platform), record.lastOn());
}

void requireWholeRoster(long long bytes, const std::string& name, const CallSite& site) {
  if (bytes >= kRosterBytes) return;
  raiseFailure(
      FailureNumber::InputPastEndOfFile, site,
      {name, std::to_string(bytes) + " bytes, shorter than a whole roster (" + std::to_string(kRosterBytes) + ")"});
}

void rosterCheckAndBackup(RunState& state, Services& services) {
  Directory& directory = services.directory;
  CallSite probeSite = CallSite::current();
  if (presenceProbe(directory, join(kRosterFile, characterOf(0)), probeSite) == -1) {
    refuseLostRoster(directory, probeSite);
    makeVacant(state.record, services.platform);
    services.console.writeTextLine("Creating User.maz file");
    RecordFile& roster = services.recordFile;
    roster.createWhole(kRosterFile, RosterRecord::kSize);
    for (int slot = 1; slot <= kSlotCount; ++slot) roster.write(slot, state.record.bytes);
    roster.close();
  }
  // A roster cut by a crash or a full disk is never copied over the backup.
  CallSite rosterSite = CallSite::current();
  DirectoryEntry roster = existingDataFile(directory, directory.resolve(kRosterFile, false, rosterSite), rosterSite);
  requireWholeRoster(roster.info.size, roster.name);
  requireDataFileSize(roster.info.size, roster.name, CallSite::current());

  CallSite backupSite = CallSite::current();
  std::optional<DirectoryEntry> backup = directory.find(directory.resolve(kBackupFile, false, backupSite), backupSite);
  std::string backupName = backup ? backup->name : std::string(kBackupFile);
  ShellCommand copy = prepareShellCommand(services.platform, kCopyCommand);
  // Neither is handed to the copy through a link or as a special file.
  requireRegularEntry(services.platform, roster.name, false, CallSite::current());
  requireRegularEntry(services.platform, backupName, true, CallSite::current());
  // The copy reads the roster as opened and checked here, whatever is
  // renamed meanwhile; so it must be a whole roster too.
  CallSite openSite = CallSite::current();
  OpenDataFile rosterFile = openDataFileToRead(services.platform, roster.name, openSite);
  requireWholeRoster(rosterFile.info.size, roster.name, openSite);
  BackupCopy newBackup(services.platform, std::move(rosterFile), backupName, CallSite::current());
  std::size_t dropped =
      runShellCommand(services.platform, services.console, directory, copy, services.command, newBackup.descriptors());
  if (dropped > 0) services.operatorLines.warn(droppedOutputLine(dropped));
  // A dry run runs no command: its copy is made in the overlay instead.
  CallSite checkSite = CallSite::current();
  if (services.dryRun != nullptr) newBackup.copyWithoutCommand(checkSite);
  // Nobody is removed without a backup of the roster as it stood.
  newBackup.place(directory, checkSite);
}

}  // namespace nightjob
