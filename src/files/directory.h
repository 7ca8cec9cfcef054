#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/run_failure.h"
#include "platform/platform.h"

namespace nightjob {

// An entry of the current directory that a run name matched.
struct DirectoryEntry {
  std::string name;  // as stored
  FileInfo info;     // of the entry itself, links not followed
};

// The current directory as the run sees it: names are matched with ASCII
// letters folded, and of several case variants the bytewise smallest is the
// run's file. Lookups that fail raise their failure; they never answer
// "absent". The directory is read at most once between two invalidations;
// the run's own creations, renames and deletions are kept in step.
class Directory {
 public:
  explicit Directory(Platform& platform) : platform_(platform) {}

  // Checks a run name by the rules of name resolution: "Bad file name" for
  // a name that holds a forbidden character, a component beginning with a
  // dot, or a pattern when `patternAllowed` is false; "Bad file name or
  // number" for an empty name; "Path not found" for a directory part that
  // does not exist.
  void checkName(std::string_view name, bool patternAllowed, const CallSite& site);

  // The entry that `name` matches without regard to case, if any. A name
  // that name resolution would refuse matches nothing; a lookup that fails
  // raises the failure its refusal maps to.
  std::optional<DirectoryEntry> find(std::string_view name, const CallSite& site);

  // The ordinary files that a DOS wildcard pattern (or a plain name) matches,
  // in directory order: never directories, hidden files (a leading dot) or
  // links. A plain name gives at most the one entry that `find` picks.
  std::vector<DirectoryEntry> matching(std::string_view pattern, const CallSite& site);

  // Keeps the view in step with the run's own changes.
  void noteCreated(const std::string& storedName);
  void noteRemoved(const std::string& storedName);

  // Forgets everything known about the directory: another program may have
  // changed it.
  void invalidate();

 private:
  Platform& platform_;
  // Implementation state (a listing taken once, indexed by folded name)
  // belongs here.
};

}  // namespace nightjob
