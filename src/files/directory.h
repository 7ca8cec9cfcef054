#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/run_failure.h"
#include "files/folded_name_index.h"
#include "files/name_resolution.h"
#include "platform/platform.h"

namespace nightjob {

// An entry of a directory that a run name matched.
struct DirectoryEntry {
  // The path to hand the system: the name's directory part as written (none
  // for the current directory), then the entry's name as stored.
  std::string name;
  FileInfo info;  // of the entry itself, links not followed
};

// Whether a listing keeps the entry stored as `name`.
using KeptNames = bool (*)(std::string_view name);

// The directories as the run sees them: names are matched with ASCII
// letters folded, and of several case variants the bytewise smallest is the
// run's file. Lookups that fail raise their failure; they never answer
// "absent". A directory is listed whole at most once between two
// invalidations, and only when a pattern or a small directory makes it
// cheaper than asking for each letter-case variant of a name; before that a
// name's variants are taken when it is first asked for, by asking for each.
// On a file system that ignores case every variant answers: spellings that
// alias are one entry, named as a listing gives it.
// A listing holds only the entries that `kept` lets through, so every name
// and pattern asked for must be one that only such entries can match.
// The run's own creations and deletions are kept in step.
class Directory {
 public:
  explicit Directory(Platform& platform, KeptNames kept = keepsEveryName) : platform_(platform), kept_(kept) {}

  // Keeps every entry of a listing.
  static bool keepsEveryName(std::string_view) { return true; }

  // Resolves a run name by the rules of name resolution, for `find` and
  // `matching`: "Bad file name or number" for an empty name; "Device
  // unavailable" for a drive prefix; "Bad file name" for a forbidden
  // character, a component beginning with a dot, a climb above the root, or
  // a pattern when `patternAllowed` is false; "Path not found" for a
  // directory part that does not exist.
  ResolvedName resolve(std::string_view name, bool patternAllowed, const CallSite& site);

  // The entry that the plain name `name` matches without regard to case, if
  // any. A lookup that fails raises the failure its refusal maps to.
  std::optional<DirectoryEntry> find(const ResolvedName& name, const CallSite& site);

  // The name the entry of the plain run name `name` is stored as, or
  // `name` itself when there is none: how a line names the file.
  std::string storedNameOf(std::string_view name, const CallSite& site);

  // The ordinary files and links that a DOS wildcard pattern (or a plain
  // name) matches, in directory order: never directories or hidden files (a
  // leading dot). A plain name gives at most the one entry that `find` picks.
  std::vector<DirectoryEntry> matching(const ResolvedName& pattern, const CallSite& site);

  // Keep the view in step with the run's own changes; `path` is the name
  // handed to the system.
  void noteCreated(const std::string& path);
  void noteRemoved(const std::string& path);

  // What another program made under `path` (a name as it handed it the
  // system) is looked up afresh, whatever its directory's stamps say: a
  // view kept by them may be of a file system whose clock is not ours, or
  // that does not stamp its directories.
  void lookUpAfresh(const std::string& path, const CallSite& site);

  // Forgets everything known about the directories.
  void invalidate();

  // Another program may have changed the directories: each view is kept
  // only when, at its next use, its directory's change stamps are those it
  // was taken with and they were older than the view, so that any change
  // since would show.
  void recheck();

 private:
  // What is known of one directory.
  struct View {
    // Before a listing: for each folded name asked about, every stored name
    // that folds to it, bytewise sorted.
    std::map<std::string, std::vector<std::string>> variants;
    // The directory as it was when the view was taken, and whether its
    // stamps were old enough then to show every later change.
    FileInfo directory;
    bool stampsShowChanges = false;
    // Set by recheck: the directory's stamps must be looked at again.
    bool suspect = false;
    // The directory's size as the file system gives it: a hint of how
    // many entries a listing will bring.
    long long bytes = 0;
    // The listing: every kept name but the hidden ones (names the run
    // created since come last).
    bool listed = false;
    FoldedNameIndex listing;
  };

  View* viewOf(const std::string& directory, const CallSite& site);
  void takeListing(View& view, const std::string& directory, const CallSite& site);
  std::vector<std::string> storedNamesOf(const View& view, std::string_view folded) const;
  std::optional<DirectoryEntry> probeVariants(View& view, const std::string& directory, std::string_view last,
                                              const CallSite& site);

  Platform& platform_;
  KeptNames kept_;
  // By directory part; "" is the current directory.
  std::map<std::string, View> views_;
};

}  // namespace nightjob
