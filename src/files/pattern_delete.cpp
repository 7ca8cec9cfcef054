#include "files/pattern_delete.h"

#include <algorithm>
#include <string>

#include "files/letter_case.h"
#include "files/read_only.h"
#include "files/refusal_failures.h"

namespace nightjob {
namespace {

bool isOpenOn(const FileChannel& channel, const DirectoryEntry& entry) { return channel.storedName() == entry.name; }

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

// The matches in the order they are deleted: the entry the plain name
// `last` finds moved behind the others, when it is one of them. Picked
// from the matches as the lookup would pick it (the byte-wise smallest of
// the names equal to it without regard to case), so nothing more is asked
// of the system.
struct DeleteOrder {
  std::vector<DirectoryEntry> matches;
  bool endsWithLast = false;
};

DeleteOrder deleteOrder(Directory& directory, std::string_view pattern, std::string_view last, const CallSite& site) {
  DeleteOrder order{directory.matching(directory.resolve(pattern, true, site), site)};
  if (last.empty()) return order;
  std::string folded = foldedName(last);
  auto found = order.matches.end();
  for (auto at = order.matches.begin(); at != order.matches.end(); ++at) {
    if (compareFolded(at->name, folded) == 0 && (found == order.matches.end() || at->name < found->name)) found = at;
  }
  if (found == order.matches.end()) return order;
  std::rotate(found, found + 1, order.matches.end());
  order.endsWithLast = true;
  return order;
}

}  // namespace

void patternDelete(Platform& platform, Directory& directory, const FileChannel& channel, std::string_view pattern,
                   std::string_view last, const std::function<void()>& beforeLast, const CallSite& site) {
  DeleteOrder order = deleteOrder(directory, pattern, last, site);
  if (order.matches.empty()) raiseNothingToDelete(pattern, site);
  for (const DirectoryEntry& entry : order.matches) {
    bool lastAfterOthers = order.endsWithLast && &entry == &order.matches.back() && order.matches.size() > 1;
    if (lastAfterOthers && beforeLast) beforeLast();
    checkDeletable(channel, entry, site);
    SysResult removed = platform.unlink(entry.name);
    if (removed.failed()) raiseRefused(deleteFailure, entry.name, removed.error, site);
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
