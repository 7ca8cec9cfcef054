#include "files/data_file.h"

#include "files/refusal_failures.h"
#include "platform/refusal.h"

namespace nightjob {

void requireRegularFile(const FileInfo& info, const std::string& name, const CallSite& site) {
  if (info.type != EntryType::Regular) {
    raiseFailure(FailureNumber::PathFileAccessError, site, {name, std::string(kNotRegular)});
  }
}

DirectoryEntry existingDataFile(Directory& directory, const ResolvedName& name, const CallSite& site) {
  std::optional<DirectoryEntry> entry = directory.find(name, site);
  if (!entry) raiseFailure(FailureNumber::FileNotFound, site, {name.path(), errorText(ENOENT)});
  requireRegularFile(entry->info, entry->name, site);
  return *entry;
}

void requireRegularEntry(Platform& platform, const std::string& storedName, bool mayBeAbsent, const CallSite& site) {
  FileInfo info;
  SysResult looked = platform.lstat(storedName, info);
  if (looked.failed()) {
    if (mayBeAbsent && refusalOf(looked.error) == Refusal::NoSuchEntry) return;
    raiseFailure(entryFailure(looked.error), site, {storedName, errorText(looked.error)});
  }
  requireRegularFile(info, storedName, site);
}

FileInfo checkOpenDataFile(Platform& platform, int fd, const std::string& name, const CallSite& site) {
  FileInfo info;
  SysResult looked = platform.fstat(fd, info);
  if (looked.failed() || info.type != EntryType::Regular) platform.close(fd);
  if (looked.failed()) raiseFailure(transferFailure(looked.error), site, {name, errorText(looked.error)});
  requireRegularFile(info, name, site);
  return info;
}

OpenDataFile openDataFileToRead(Platform& platform, const std::string& storedName, const CallSite& site) {
  SysResult opened = platform.open(storedName, O_RDONLY | kDataFileFlags, 0);
  if (opened.failed()) raiseFailure(openFailure(opened.error), site, {storedName, errorText(opened.error)});
  int fd = static_cast<int>(opened.value);
  return OpenDataFile{fd, checkOpenDataFile(platform, fd, storedName, site)};
}

}  // namespace nightjob
