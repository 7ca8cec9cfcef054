#include "files/entered_directory.h"

#include <fcntl.h>

#include "failure/run_failure.h"
#include "platform/refusal.h"

namespace nightjob {

EnteredDirectory openWorkingDirectory(Platform& platform) {
  SysResult opened = platform.open(".", O_RDONLY | O_DIRECTORY, 0);
  if (opened.failed()) raiseRefusal(".: " + errorText(opened.error));
  OpenFile file(platform, static_cast<int>(opened.value));
  FileInfo info;
  SysResult examined = platform.fstat(file.fd(), info);
  if (examined.failed()) raiseRefusal(".: " + errorText(examined.error));
  return EnteredDirectory(std::move(file), info);
}

}  // namespace nightjob
