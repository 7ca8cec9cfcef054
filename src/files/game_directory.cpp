#include "files/game_directory.h"

#include <optional>
#include <string>
#include <utility>

#include "files/asked_names.h"
#include "files/data_file.h"
#include "files/directory_flush.h"
#include "files/pattern_delete.h"
#include "files/player_files.h"
#include "files/refusal_failures.h"
#include "files/run_files.h"

namespace nightjob {

GameDirectory::GameDirectory(Platform& platform)
    : platform_(platform),
      view_(platform, runMayAskFor),
      textFile_(platform, view_, channel_),
      recordFile_(platform, view_, channel_) {}

void GameDirectory::adopt(EnteredDirectory entered) { entered_ = std::move(entered); }

void GameDirectory::backUpRoster(Console& console, const std::function<void(std::size_t bytes)>& dropped) {
  // A roster cut by a crash or a full disk is never copied over the backup.
  CallSite rosterSite = CallSite::current();
  DirectoryEntry roster = existingDataFile(view_, view_.resolve(kRosterFile, false, rosterSite), rosterSite);
  requireWholeRoster(roster.info.size, roster.name);
  requireDataFileSize(roster.info.size, roster.name, CallSite::current());

  std::string backupName = view_.storedNameOf(kBackupFile, CallSite::current());
  ShellCommand copy = prepareShellCommand(platform_, kCopyCommand);
  // Neither is handed to the copy through a link or as a special file.
  requireRegularEntry(platform_, roster.name, false, CallSite::current());
  requireRegularEntry(platform_, backupName, true, CallSite::current());
  // The copy reads the roster as opened and checked here, whatever is
  // renamed meanwhile; so it must be a whole roster too.
  CallSite openSite = CallSite::current();
  OpenDataFile rosterFile = openDataFileToRead(platform_, roster.name, openSite);
  requireWholeRoster(rosterFile.info.size, roster.name, openSite);
  BackupCopy newBackup(platform_, std::move(rosterFile), backupName, CallSite::current());
  std::size_t notShown = runShellCommand(platform_, console, view_, copy, entered_.command(), newBackup.descriptors());
  if (notShown > 0) dropped(notShown);
  CallSite checkSite = CallSite::current();
  afterCopyCommand(newBackup, checkSite);
  newBackup.place(view_, checkSite);
}

void GameDirectory::deletePlayerFiles(float slot, Console& /*console*/) {
  auto flushBeforeProbed = [&] { flushDirectory(entered_.file(), CallSite::current()); };
  bool deleted = false;
  forPlayerFilePatterns(view_, slot, [&](const Text& pattern, const Text& probed) {
    patternDelete(platform_, view_, channel_, pattern, probed, flushBeforeProbed);
    deleted = true;
  });
  if (deleted) flushDirectory(entered_.file(), CallSite::current());
}

std::string GameDirectory::path(const CallSite& site) {
  std::string path;
  if (SysResult got = platform_.currentDirectory(path); got.failed()) {
    raiseRefused(FailureNumber::PathFileAccessError, ".", got.error, site);
  }
  return path;
}

void GameDirectory::closeChannel() { channel_.abandon(platform_); }

void GameDirectory::close() {
  closeChannel();
  entered_.close();
}

}  // namespace nightjob
