/*
 * Enters, opens and closes the directory a run works in. enterDirectory has to come before
 * openWorkingDirectory, which opens whatever directory is current by then; both give an empty
 * optional on success.
 */
#include "run/working_directory.h"

#include <fcntl.h>

#include "platform/refusal.h"
#include "run/link_checked_walk.h"
#include "text/escaped_bytes.h"

namespace nightjob {

std::optional<StartRefusal> enterDirectory(Platform& platform, const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::optional<std::string> reason;
  if (platform.effectiveUser() == 0) {
    reason = enterThroughCheckedLinks(platform, path);
  } else if (SysResult entered = platform.changeDirectory(path); entered.failed()) {
    reason = errorText(entered.error);
  }
  if (reason) return StartRefusal{escapedBytes(path) + ": " + *reason, kDirectoryNotEntered};
  return std::nullopt;
}

std::optional<StartRefusal> openWorkingDirectory(Platform& platform, WorkingDirectory& directory) {
  SysResult opened = platform.open(".", O_RDONLY | O_DIRECTORY, 0);
  // No status is given here, so the refusal keeps its default of 1, unlike the 2 of
  // enterDirectory.
  if (opened.failed()) return StartRefusal{".: " + errorText(opened.error)};
  // Stored before the examination, so that closeWorkingDirectory can still close the descriptor if
  // fstat fails.
  directory.fd = static_cast<int>(opened.value);
  SysResult examined = platform.fstat(directory.fd, directory.info);
  if (examined.failed()) return StartRefusal{".: " + errorText(examined.error)};
  return std::nullopt;
}

void closeWorkingDirectory(Platform& platform, WorkingDirectory& directory) {
  if (directory.fd < 0) return;
  (void)platform.close(directory.fd);
  // Makes a second call do nothing, rather than close a descriptor that has since been given the
  // same number.
  directory.fd = -1;
}

}  // namespace nightjob
