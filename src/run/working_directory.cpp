#include "run/working_directory.h"

#include <fcntl.h>

#include "platform/refusal.h"
#include "text/escaped_bytes.h"

namespace nightjob {

std::optional<StartRefusal> enterDirectory(Platform& platform, const std::string& path) {
  if (path.empty()) return std::nullopt;
  SysResult entered = platform.changeDirectory(path);
  if (entered.failed()) return StartRefusal{escapedBytes(path) + ": " + errorText(entered.error), kDirectoryNotEntered};
  return std::nullopt;
}

std::optional<StartRefusal> openWorkingDirectory(Platform& platform, WorkingDirectory& directory) {
  SysResult opened = platform.open(".", O_RDONLY | O_DIRECTORY, 0);
  if (opened.failed()) return StartRefusal{".: " + errorText(opened.error)};
  directory.fd = static_cast<int>(opened.value);
  SysResult examined = platform.fstat(directory.fd, directory.info);
  if (examined.failed()) return StartRefusal{".: " + errorText(examined.error)};
  return std::nullopt;
}

void closeWorkingDirectory(Platform& platform, WorkingDirectory& directory) {
  if (directory.fd < 0) return;
  (void)platform.close(directory.fd);
  directory.fd = -1;
}

}  // namespace nightjob
