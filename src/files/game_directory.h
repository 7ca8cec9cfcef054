#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "failure/run_failure.h"
#include "files/backup_copy.h"
#include "files/directory.h"
#include "files/entered_directory.h"
#include "files/file_channel.h"
#include "files/record_file.h"
#include "files/roster_record.h"
#include "files/shell_command.h"
#include "files/text_file.h"
#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// The directory a run works in, as its stages see it: the view of its
// entries, the one file channel with its text and record services, the
// roster's backup and a freed slot's deletes. Start-up enters, checks and
// locks it and hands it over; from then on every change the stages make to
// the game's files goes through it. This form makes the changes; the dry
// form (DryRunGameDirectory) holds each back and says at the end what it
// would have done. The view keeps of a listing only the entries the run may
// ask for, so a directory of many other files costs it nothing to hold.
class GameDirectory {
 public:
  explicit GameDirectory(Platform& platform);
  virtual ~GameDirectory() = default;

  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  // What start-up and the console act through.
  Platform& platform() { return platform_; }

  Directory& view() { return view_; }
  FileChannel& channel() { return channel_; }
  TextFile& textFile() { return textFile_; }
  RecordFile& recordFile() { return recordFile_; }

  // Takes over the directory as start-up leaves it: entered, open and
  // locked, with what the copy command may hold of the run's.
  void adopt(EnteredDirectory entered);

  // The roster's backup, once user.maz exists: it must be a whole roster
  // in a regular file of no more than a data file may hold; it is opened
  // (never through a link), copied to a new file by the copy command
  // through the command shell and the copy checked byte for byte, flushed
  // and renamed over user.bak, so that nobody is removed without a backup
  // of the roster as it stood. `dropped` is told, before the check, how
  // many bytes of the command's relayed output were not shown, when any
  // were.
  void backUpRoster(Console& console, const std::function<void(std::size_t bytes)>& dropped);

  // Deletes the player files of a freed slot: N_*.* with the probed
  // N_1.maz last, so that a run stopped half way still finds the slot's
  // files and deletes the rest next time, then N.plr; the directory is
  // flushed before N_1.maz goes and once all are gone, so that no delete
  // is lost behind a later one. The console is the dry form's, which
  // names the files after the slot's removal line.
  virtual void deletePlayerFiles(float slot, Console& console);

  // The purge freed the slot of `record` (as read), its removal line
  // showing `figure`.
  virtual void slotFreed(const RosterRecord& /*record*/, float /*figure*/) {}

  // The purge is done: `vacantSlots` are the slots it leaves vacant.
  virtual void purgeDone(const std::vector<float>& /*vacantSlots*/) {}

  // The run ended normally: the last console lines of its own, if any.
  virtual void showRunEnd(Console& /*console*/) {}

  // The absolute path of the directory, as getcwd gives it: "Path/File
  // access error" naming "." when it cannot be told.
  std::string path(const CallSite& site = CallSite::current());

  // Closes the channel's file as it stands, a record file too: a pending
  // replacement is discarded, its temporary file removed and the old file
  // kept. Never raises.
  void closeChannel();

  // Closes the channel's file as it stands, then the directory, which
  // lets the next run in.
  void close();

 private:
  // What the copy command left in `copy`: this form trusts it to the check.
  virtual void afterCopyCommand(BackupCopy& /*copy*/, const CallSite& /*site*/) {}

  Platform& platform_;
  Directory view_;
  FileChannel channel_;
  TextFile textFile_;
  RecordFile recordFile_;
  EnteredDirectory entered_;
};

}  // namespace nightjob
