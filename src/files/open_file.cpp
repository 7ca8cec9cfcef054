/*
 * Carries out the transfers and changes on an open file through the platform. The methods whose
 * names begin with try hand the system's error back for the caller to judge; read, pread, write
 * and stat raise it as a run failure naming the file, with write and stat built on their try
 * forms.
 */
#include "files/open_file.h"

#include "platform/write_all.h"

namespace nightjob {

std::size_t OpenFile::read(void* buffer, std::size_t count, const CallSite& site) const {
  SysResult got = platform().read(fd(), buffer, count);
  if (got.failed()) raiseRefused(transferFailure, name_, got.error, site);
  // A read shorter than `count` is no failure: the caller must go by the number returned, not by
  // the size of its buffer.
  return static_cast<std::size_t>(got.value);
}

std::size_t OpenFile::pread(void* buffer, std::size_t count, off_t offset, const CallSite& site) const {
  SysResult got = platform().pread(fd(), buffer, count, offset);
  // Positioned reads are refused through a table of their own, not the one read and write share.
  if (got.failed()) raiseRefused(recordTransferFailure, name_, got.error, site);
  return static_cast<std::size_t>(got.value);
}

void OpenFile::write(std::string_view bytes, const CallSite& site) const {
  if (int error = tryWrite(bytes); error != 0) raiseRefused(transferFailure, name_, error, site);
}

FileInfo OpenFile::stat(FailureTable table, const CallSite& site) const {
  FileInfo info;
  SysResult looked = tryStat(info);
  if (looked.failed()) raiseRefused(table, name_, looked.error, site);
  return info;
}

int OpenFile::tryWrite(std::string_view bytes) const { return writeAll(platform(), fd(), bytes); }

SysResult OpenFile::tryPwrite(const void* buffer, std::size_t count, off_t offset) const {
  // A single call, so the answer can be a success for fewer bytes than `count`; the caller has to
  // compare the two.
  return platform().pwrite(fd(), buffer, count, offset);
}

SysResult OpenFile::trySync() const { return platform().fsync(fd()); }

SysResult OpenFile::tryDataSync() const { return platform().fdatasync(fd()); }

SysResult OpenFile::tryStat(FileInfo& info) const { return platform().fstat(fd(), info); }

SysResult OpenFile::tryChmod(unsigned mode) const { return platform().fchmod(fd(), mode); }

SysResult OpenFile::tryChown(uid_t owner, gid_t group) const { return platform().fchown(fd(), owner, group); }

OpenFile openFile(Platform& platform, const std::string& name, int flags, unsigned mode, FailureTable table,
                  const CallSite& site) {
  int error = 0;
  OpenFile file = tryOpenFile(platform, name, flags, mode, error);
  // Goes by `error` alone, since a refused open still gives back an OpenFile, an empty one.
  if (error != 0) raiseRefused(table, name, error, site);
  return file;
}

OpenFile tryOpenFile(Platform& platform, const std::string& name, int flags, unsigned mode, int& error) {
  SysResult opened = platform.open(name, flags, mode);
  // Set on success too, so a value left in the caller's variable from an earlier call can't pass
  // for a failure of this one.
  error = opened.error;
  if (opened.failed()) return OpenFile();
  return OpenFile(platform, opened.descriptor(), name);
}

}  // namespace nightjob
