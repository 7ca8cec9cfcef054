#include "files/directory.h"

namespace nightjob {

// Placeholder: exact names only, until name matching is in.
void Directory::checkName(std::string_view, bool, const CallSite&) {}

std::optional<DirectoryEntry> Directory::find(std::string_view name, const CallSite&) {
  DirectoryEntry entry{std::string(name), {}};
  if (platform_.lstat(entry.name, entry.info).failed()) return std::nullopt;
  return entry;
}

std::vector<DirectoryEntry> Directory::matching(std::string_view pattern, const CallSite& site) {
  std::vector<DirectoryEntry> found;
  if (auto entry = find(pattern, site)) found.push_back(*entry);
  return found;
}

void Directory::noteCreated(const std::string&) {}
void Directory::noteRemoved(const std::string&) {}
void Directory::invalidate() {}

}  // namespace nightjob
