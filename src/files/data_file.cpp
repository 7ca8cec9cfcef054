/*
 * Turns an entry that cannot serve as a data file into a RunFailure, judged by name before it is
 * opened and by descriptor afterwards. What a name check found may be outdated by the time of the
 * open, so openDataFileToRead asks the open file again through checkOpenDataFile. The by-name and
 * by-descriptor paths share requireRegularFile as their test of type.
 */
#include "files/data_file.h"

#include <optional>

#include "files/refusal_failures.h"
#include "platform/refusal.h"

namespace nightjob {
namespace {

// What an entry that is not a regular file is, for its refusal.
std::string_view kindOf(EntryType type) {
  switch (type) {
    case EntryType::SymbolicLink: return " but a symbolic link";
    case EntryType::Directory: return " but a directory";
    case EntryType::Fifo: return " but a FIFO";
    case EntryType::Device: return " but a device";
    case EntryType::Socket: return " but a socket";
    // Regular does not get here from requireRegularFile, and Other has no kind to name, so the
    // reason ends at kNotRegular.
    case EntryType::Regular:
    case EntryType::Other: break;
  }
  return "";
}

}  // namespace

void requireRegularFile(const FileInfo& info, const std::string& name, const CallSite& site) {
  if (info.type != EntryType::Regular) {
    raiseFailure(FailureNumber::PathFileAccessError, site,
                 {name, std::string(kNotRegular) + std::string(kindOf(info.type))});
  }
}

void requireDataFileSize(long long bytes, const std::string& name, const CallSite& site) {
  // The limit itself passes: 67108864 bytes (64 MiB) is accepted, 67108865 is refused.
  if (bytes <= kLargestDataFile) return;
  raiseFailure(FailureNumber::PathFileAccessError, site,
               {name, std::to_string(bytes) + " bytes, larger than a data file may be (" +
                          std::to_string(kLargestDataFile) + ")"});
}

DirectoryEntry existingDataFile(Directory& directory, const ResolvedName& name, const CallSite& site) {
  std::optional<DirectoryEntry> entry = directory.find(name, site);
  // An empty result carries no error number, so ENOENT supplies the reason.
  if (!entry) raiseRefused(FailureNumber::FileNotFound, name.path(), ENOENT, site);
  requireRegularFile(entry->info, entry->name, site);
  return *entry;
}

void requireRegularEntry(Platform& platform, const std::string& storedName, bool mayBeAbsent, const CallSite& site) {
  FileInfo info;
  SysResult looked = platform.lstat(storedName, info);
  if (looked.failed()) {
    // Only absence is excused; another refusal still raises, even with mayBeAbsent.
    if (mayBeAbsent && refusalOf(looked.error) == Refusal::NoSuchEntry) return;
    raiseRefused(entryFailure, storedName, looked.error, site);
  }
  requireRegularFile(info, storedName, site);
}

FileInfo checkOpenDataFile(const OpenFile& file, const CallSite& site) {
  FileInfo info = file.stat(transferFailure, site);
  // Type comes before size, since a size limit means something only for a regular file.
  requireRegularFile(info, file.name(), site);
  requireDataFileSize(info.size, file.name(), site);
  return info;
}

OpenDataFile openDataFileToRead(Platform& platform, const std::string& storedName, const CallSite& site) {
  OpenDataFile data{openFile(platform, storedName, O_RDONLY | kDataFileFlags, 0, openFailure, site), {}};
  data.info = checkOpenDataFile(data.file, site);
  return data;
}

}  // namespace nightjob
