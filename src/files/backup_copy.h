#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure/run_failure.h"
#include "files/data_file.h"
#include "files/directory.h"
#include "files/open_file.h"
#include "platform/platform.h"

namespace nightjob {

// The fixed reason when the backup does not hold the roster's bytes.
inline constexpr const char* kNotACopy = "not a copy of user.maz after the copy command";

// The copy command: cp given the descriptors of a BackupCopy, so that
// whatever anyone renames in the directory meanwhile, it reads the roster
// the run checked and writes only the new copy, never through a link.
inline constexpr std::string_view kCopyCommand = "cp /dev/fd/3 /dev/fd/4";

// A new backup in the making: the checked roster open for reading and a
// new file, made exclusively under a hidden name, for the copy to be
// written into. The backup stored as `backupName` (or to be made under
// that name) stays as it is until the new file has passed the check and
// is renamed over it; until then the new file goes with the object.
class BackupCopy {
 public:
  // Asks that an existing backup may be written, as cp would write into
  // it, and makes the new file beside it; a refusal of either is the
  // failure of opening or creating a record file (an access error, for a
  // read-only backup or a directory that takes no new entry), naming the
  // backup.
  BackupCopy(Platform& platform, OpenDataFile roster, std::string backupName, const CallSite& site);
  ~BackupCopy();
  BackupCopy(const BackupCopy&) = delete;
  BackupCopy& operator=(const BackupCopy&) = delete;

  // What the copy command is given as descriptors 3 and 4: the roster,
  // then the new file.
  std::vector<int> descriptors() const;

  // What the copy command does, for a run that runs none: the roster's
  // bytes written into the new file.
  void copyWithoutCommand(const CallSite& site);

  // The backup check: the new file must hold exactly the roster's bytes,
  // compared a bounded piece at a time ("Path/File access error" naming
  // the backup otherwise, which is left as it was). It then gets the old
  // backup's owner where the process may give it and its permission bits
  // (a first backup those that cp gives a new file), is flushed, renamed
  // over the backup and the directory flushed; a refused flush is the
  // failure of a refused write of the backup.
  void place(Directory& directory, const CallSite& site);

 private:
  Platform& platform_;
  OpenDataFile roster_;
  std::string backupName_;
  std::string temporary_;
  OpenFile copy_;
  // The old backup as fstat gave it when it was asked whether it may be
  // written; its type stays Other when there is none.
  FileInfo old_;
  bool placed_ = false;
};

}  // namespace nightjob
