#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "failure/run_failure.h"
#include "files/refusal_failures.h"
#include "platform/owned_descriptor.h"
#include "platform/platform.h"

namespace nightjob {

// A file of the program's own, open under a name, closed when the object
// goes (or is given another), so that no path of a failure leaves it open.
// Its calls raise the failure that a refusal of that kind of call gives,
// naming the file; the `try` forms give the system's answer instead, for a
// caller that decides itself what a refusal means.
class OpenFile {
 public:
  OpenFile() = default;
  // Holds `fd`, opened under `name` (a temporary file: the name of the file
  // it is to replace, which its failures name).
  OpenFile(Platform& platform, int fd, std::string name = {}) : descriptor_(platform, fd), name_(std::move(name)) {}

  int fd() const { return descriptor_.fd(); }
  bool isOpen() const { return descriptor_.isOpen(); }
  const std::string& name() const { return name_; }

  // Closes the file now: the system's answer. The descriptor is released
  // either way; on a closed file nothing happens.
  SysResult close() { return descriptor_.close(); }

  // Reads up to `count` bytes at the file's position: the count read, 0 at
  // the end. A refusal is the failure of a refused transfer.
  std::size_t read(void* buffer, std::size_t count, const CallSite& site = CallSite::current()) const;
  // Reads up to `count` bytes at `offset`, leaving the position alone: a
  // refusal is the failure of a refused transfer of a record file.
  std::size_t pread(void* buffer, std::size_t count, off_t offset, const CallSite& site = CallSite::current()) const;
  // Writes all of `bytes`; a refusal, or a write that stores nothing, is
  // the failure of a refused transfer.
  void write(std::string_view bytes, const CallSite& site = CallSite::current()) const;
  // What fstat says of the file; a refusal is the failure `table` gives.
  FileInfo stat(FailureTable table, const CallSite& site = CallSite::current()) const;

  // Writes all of `bytes`: 0, or the errno of the write that failed (ENOSPC
  // for one that stored nothing).
  int tryWrite(std::string_view bytes) const;
  SysResult tryPwrite(const void* buffer, std::size_t count, off_t offset) const;
  SysResult trySync() const;      // fsync
  SysResult tryDataSync() const;  // fdatasync
  SysResult tryStat(FileInfo& info) const;
  SysResult tryChmod(unsigned mode) const;
  SysResult tryChown(uid_t owner, gid_t group) const;

 private:
  Platform& platform() const { return descriptor_.platform(); }

  OwnedDescriptor descriptor_;
  std::string name_;
};

// Opens `name` with the O_* `flags` (and `mode` for a file it creates); a
// refusal is the failure that `table` gives, naming `name`.
OpenFile openFile(Platform& platform, const std::string& name, int flags, unsigned mode, FailureTable table,
                  const CallSite& site = CallSite::current());

// Opens `name` as openFile does, for a caller that decides itself what a
// refusal means: on a refusal the file given is closed and `error` holds
// the errno.
OpenFile tryOpenFile(Platform& platform, const std::string& name, int flags, unsigned mode, int& error);

}  // namespace nightjob
