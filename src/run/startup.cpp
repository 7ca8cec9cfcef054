/*
 * Enters, locks and hands over the game directory, for a run in startUp and for a listing in
 * startListing. Both take on the owner's identity before locking and check the clock after it.
 * Only startUp catches signals, removes leftovers and starts a console.
 */
#include "run/startup.h"

#include <sys/file.h>

#include <string_view>
#include <utility>

#include "files/checked_walk.h"
#include "files/clock_at_start.h"
#include "files/directory_lock.h"
#include "files/owners_identity.h"
#include "files/replacement.h"
#include "files/run_files.h"
#include "text/console_start.h"

namespace nightjob {
std::unique_ptr<Console> startUp(GameDirectory& game, const std::string& directory, int lockOperation) {
  Platform& platform = game.platform();
  catchTerminatingSignals(platform);
  enterDirectory(platform, directory);
  EnteredDirectory entered = openWorkingDirectory(platform);
  TerminalInput terminalInput = openOutputTerminal(platform);
  takeDirectoryOwnersIdentity(platform, entered, RootsFiles::HandedOver);
  lockDirectory(platform, entered, lockOperation);
  checkClockReadable(platform);
  // Done under the lock, since before it a temporary could still belong to a run at work.
  for (std::string_view replaced : {kDailyFile, kRosterFile, kBackupFile}) removeLeftoverTemporary(platform, replaced);
  std::unique_ptr<Console> console = startConsole(platform, std::move(terminalInput));
  // Moves `entered` away, so the steps that use it come earlier.
  game.adopt(std::move(entered));
  return console;
}

void startListing(GameDirectory& game, const std::string& directory) {
  Platform& platform = game.platform();
  enterDirectory(platform, directory);
  EnteredDirectory entered = openWorkingDirectory(platform);
  takeDirectoryOwnersIdentity(platform, entered, RootsFiles::Kept);
  // A shared lock admits other listings but not an exclusive holder.
  lockDirectory(platform, entered, LOCK_SH);
  checkClockReadable(platform);
  game.adopt(std::move(entered));
}

}  // namespace nightjob
