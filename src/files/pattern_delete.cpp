#include "files/pattern_delete.h"

namespace nightjob {

// Placeholder until wildcard matching is in.
void patternDelete(Platform& platform, Directory& directory, const FileChannel& channel, std::string_view pattern,
                   const CallSite& site) {
  std::vector<DirectoryEntry> matches = directory.matching(pattern, site);
  if (matches.empty()) raiseFailure(FailureNumber::FileNotFound, site);
  for (const DirectoryEntry& entry : matches) {
    (void)channel;
    platform.unlink(entry.name);
  }
}

DirectoryEntry deletableEntry(Directory& directory, const FileChannel&, std::string_view name,
                              const CallSite& site) {
  std::optional<DirectoryEntry> entry = directory.find(name, site);
  if (!entry) raiseFailure(FailureNumber::FileNotFound, site);
  return *entry;
}

}  // namespace nightjob
