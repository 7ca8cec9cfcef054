/*
 * Runs the base class's deletions against the dry-run platform and turns the names that platform
 * recorded into console lines.
 */
#include "files/dry_run_game_directory.h"

#include "files/player_files.h"

namespace nightjob {

void DryRunGameDirectory::deletePlayerFiles(float slot, Console& console) {
  // Cleared first, so that the listing shows only names recorded by this slot's deletes, not
  // leftovers from earlier ones.
  platform_.record().deletedNames.clear();
  GameDirectory::deletePlayerFiles(slot, console);
  lines_.showWouldDelete(platform_, console, platform_.record());
}

void DryRunGameDirectory::slotFreed(const RosterRecord& record, float figure) { lines_.noteRemoval(record, figure); }

void DryRunGameDirectory::purgeDone(const std::vector<float>& vacantSlots) {
  lines_.noteUnclaimed(unclaimedPlayerFiles(view(), vacantSlots));
}

void DryRunGameDirectory::showRunEnd(Console& console) { lines_.showEnd(platform_, console); }

void DryRunGameDirectory::afterCopyCommand(BackupCopy& copy, const CallSite& site) { copy.copyWithoutCommand(site); }

}  // namespace nightjob
