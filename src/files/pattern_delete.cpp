#include "files/pattern_delete.h"

#include "files/read_only.h"
#include "files/refusal_failures.h"
#include "platform/refusal.h"

namespace nightjob {
namespace {

bool isOpenOn(const FileChannel& channel, const DirectoryEntry& entry) {
  return channel.isOpen() && channel.storedName == entry.name;
}

// A read-only match stops the delete, as the program itself judges it:
// POSIX would let the entry go.
void checkDeletable(const FileChannel& channel, const DirectoryEntry& entry, const CallSite& site) {
  if (isOpenOn(channel, entry)) raiseFailure(FailureNumber::FileAlreadyOpen, site, {entry.name, "already open"});
  if (isReadOnly(entry.info)) raiseFailure(FailureNumber::PathFileAccessError, site, {entry.name, "read-only"});
}

// Nothing matched: the pattern (or the plain name) is all there is to name.
[[noreturn]] void raiseNothingToDelete(std::string_view pattern, const CallSite& site) {
  raiseFailure(FailureNumber::FileNotFound, site, {std::string(pattern), "no file to delete"});
}

}  // namespace

void patternDelete(Platform& platform, Directory& directory, const FileChannel& channel, std::string_view pattern,
                   const CallSite& site) {
  std::vector<DirectoryEntry> matches = directory.matching(directory.resolve(pattern, true, site), site);
  if (matches.empty()) raiseNothingToDelete(pattern, site);
  for (const DirectoryEntry& entry : matches) {
    checkDeletable(channel, entry, site);
    SysResult removed = platform.unlink(entry.name);
    if (removed.failed()) raiseFailure(deleteFailure(removed.error), site, {entry.name, errorText(removed.error)});
    directory.noteRemoved(entry.name);
  }
}

DirectoryEntry deletableEntry(Directory& directory, const FileChannel& channel, std::string_view name,
                              const CallSite& site) {
  std::vector<DirectoryEntry> matches = directory.matching(directory.resolve(name, false, site), site);
  if (matches.empty()) raiseNothingToDelete(name, site);
  checkDeletable(channel, matches.front(), site);
  return matches.front();
}

}  // namespace nightjob
