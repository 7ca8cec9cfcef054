#pragma once

#include <vector>

#include "files/dry_run_lines.h"
#include "files/game_directory.h"
#include "platform/dry_run_platform.h"

namespace nightjob {

// The game directory of a dry run: every change goes to the overlay of a
// DryRunPlatform, no program is run, nothing is flushed. The run goes
// through its motions as the real one would, refused where the real one
// would be; after each removal line it names the files the slot's deletes
// took, and at its end the player files no slot claims and that nothing
// was changed.
class DryRunGameDirectory final : public GameDirectory {
 public:
  explicit DryRunGameDirectory(DryRunPlatform& platform) : GameDirectory(platform), platform_(platform) {}

  void deletePlayerFiles(float slot, Console& console) override;
  void slotFreed(const RosterRecord& record, float figure) override;
  void purgeDone(const std::vector<float>& vacantSlots) override;
  void showRunEnd(Console& console) override;

 private:
  // No command ran: the copy is made in the overlay instead.
  void afterCopyCommand(BackupCopy& copy, const CallSite& site) override;

  DryRunPlatform& platform_;
  DryRunLines lines_;
};

}  // namespace nightjob
