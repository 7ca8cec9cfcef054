#pragma once

#include <utility>

#include "files/open_file.h"
#include "files/shell_command.h"
#include "platform/platform.h"

namespace nightjob {

// The directory the run works in, entered and open from start-up to the
// run's end: its open file carries the lock that keeps other runs out and
// closes itself when the object goes. Moved, never copied. It also holds
// how the shell command is to be started once start-up has taken the
// directory owner's identity.
class EnteredDirectory {
 public:
  EnteredDirectory() = default;
  EnteredDirectory(OpenFile file, const FileInfo& info) : file_(std::move(file)), info_(info) {}

  const OpenFile& file() const { return file_; }
  int fd() const { return file_.fd(); }
  const FileInfo& info() const { return info_; }

  // Relayed once root has taken the directory owner's identity.
  const CommandHolding& command() const { return command_; }
  void holdCommand(CommandHolding command) { command_ = std::move(command); }

  // Closes the directory now, which lets the next run in.
  void close() { (void)file_.close(); }

 private:
  OpenFile file_;
  FileInfo info_;
  CommandHolding command_;
};

// Opens "." (a directory, close-on-exec) and examines it; refuses the start
// with ".: REASON" when either fails.
EnteredDirectory openWorkingDirectory(Platform& platform);

}  // namespace nightjob
