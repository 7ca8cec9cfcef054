/*
 * Opens the current directory and examines it through that same open file, so the attributes
 * returned belong to the very directory the object holds.
 */
#include "files/entered_directory.h"

#include <fcntl.h>

#include "failure/run_failure.h"
#include "platform/refusal.h"

namespace nightjob {

EnteredDirectory openWorkingDirectory(Platform& platform) {
  int refused = 0;
  OpenFile file = tryOpenFile(platform, ".", O_RDONLY | O_DIRECTORY, 0, refused);
  if (refused != 0) raiseRefusal(".: " + errorText(refused));
  FileInfo info;
  SysResult examined = file.tryStat(info);
  if (examined.failed()) raiseRefusal(".: " + errorText(examined.error));
  return EnteredDirectory(std::move(file), info);
}

}  // namespace nightjob
