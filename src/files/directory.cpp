#include "files/directory.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <set>
#include <utility>

#include "files/dos_wildcard.h"
#include "files/letter_case.h"
#include "files/refusal_failures.h"
#include "platform/refusal.h"

namespace nightjob {
namespace {

// Names with more letters than this are looked up in a listing rather than
// by asking for each of their 2^letters case variants.
constexpr int kMostProbedLetters = 12;

// In a directory no larger than this (as the file system gives its size,
// about 2,000 entries), a name with more letters than
// kMostProbedLettersWhenSmall is looked up in a listing, taken once for the
// names after it too: reading a few blocks costs less than the hundreds of
// lookups of the variants of a name like "daily2.fil".
constexpr long long kSmallDirectoryBytes = 64LL * 1024;
constexpr int kMostProbedLettersWhenSmall = 4;

// Stamps of a file system whose granularity is unknown are trusted only
// when they are this much older than the clock.
constexpr long kNanosecondsPerMillisecond = 1000000;
constexpr time_t kCoarsestStampSeconds = 2;

// A listing reserves room by the directory's size, up to this much.
constexpr long long kLargestReservation = 64LL * 1024 * 1024;

// The reason given for a name that name resolution refuses.
constexpr std::string_view kNotAFileName = "not a valid file name";

// The failure of a lookup that could not be made: the directory could not
// be searched or read. `path` is what the refused call was given.
[[noreturn]] void raiseLookupFailure(int error, const std::string& path, const CallSite& site) {
  raiseRefused(lookupFailure, path, error, site);
}

// An lstat error that means the entry is simply not there.
bool isAbsence(int error) {
  return refusalOf(error) == Refusal::NoSuchEntry || refusalOf(error) == Refusal::NoSuchDirectory;
}

// Ordinary files match a delete, and so do links, which deletion removes
// themselves without following them; directories and other entries never do.
bool isDeletable(const FileInfo& info) {
  return info.type == EntryType::Regular || info.type == EntryType::SymbolicLink;
}

bool operator<(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether the directory is the same and unchanged: an entry made, removed
// or renamed, or a change of the directory itself, moves its stamps.
bool sameStamps(const FileInfo& before, const FileInfo& now) {
  return before.device == now.device && before.inode == now.inode && before.modified == now.modified &&
         before.changed == now.changed;
}

// A change made after `clock` was read is stamped no earlier than it, so
// stamps older than it show every later change. Stamps in whole
// milliseconds may come from a file system that keeps them coarser (FAT
// keeps two seconds): those must be older by that much more.
bool stampsShowChanges(const FileInfo& directory, timespec clock) {
  timespec newest = directory.modified < directory.changed ? directory.changed : directory.modified;
  bool coarse = newest.tv_nsec % kNanosecondsPerMillisecond == 0;
  if (coarse) newest.tv_sec += kCoarsestStampSeconds;
  return newest < clock;
}

// Whether the variants that answered may be spellings of fewer entries, as
// on a file system that ignores case: there every variant asked for
// answers, and may answer with one device and inode. Which spelling is
// stored only a listing tells.
bool spellingsAlias(const std::vector<DirectoryEntry>& present, std::size_t asked) {
  if (present.size() < 2) return false;
  if (present.size() == asked) return true;
  std::set<std::pair<dev_t, ino_t>> files;
  for (const DirectoryEntry& entry : present) {
    if (!files.emplace(entry.info.device, entry.info.inode).second) return true;
  }
  return false;
}

std::string joined(const std::string& directory, std::string_view name) {
  return ResolvedName{directory, std::string(name)}.path();
}

}  // namespace

ResolvedName Directory::resolve(std::string_view name, bool patternAllowed, const CallSite& site) {
  NameResolution resolution = resolveName(name, patternAllowed);
  if (!resolution.resolved) raiseFailure(resolution.refusal, site, {std::string(name), std::string(kNotAFileName)});
  if (viewOf(resolution.resolved->directory, site) == nullptr)
    raiseRefused(FailureNumber::PathNotFound, resolution.resolved->directory, ENOENT, site);
  return std::move(*resolution.resolved);
}

std::string Directory::storedNameOf(std::string_view name, const CallSite& site) {
  std::optional<DirectoryEntry> entry = find(resolve(name, false, site), site);
  return entry ? entry->name : std::string(name);
}

std::optional<DirectoryEntry> Directory::find(const ResolvedName& name, const CallSite& site) {
  View* view = viewOf(name.directory, site);
  if (view == nullptr) return std::nullopt;

  std::string folded = foldedName(name.last);
  if (!view->listed && !view->variants.contains(folded)) {
    auto letters = std::count_if(folded.begin(), folded.end(), isAsciiLetter);
    bool smallDirectory = view->bytes <= kSmallDirectoryBytes;
    if (letters > kMostProbedLetters || (smallDirectory && letters > kMostProbedLettersWhenSmall)) {
      takeListing(*view, name.directory, site);
    } else {
      std::optional<DirectoryEntry> probed = probeVariants(*view, name.directory, name.last, site);
      if (!view->listed) return probed;  // else spellings that alias sent it to a listing
    }
  }
  // Known names are looked at afresh, for their current attributes; one
  // that has gone since is forgotten and the next variant tried.
  for (const std::string& stored : storedNamesOf(*view, folded)) {
    DirectoryEntry entry{joined(name.directory, stored), {}};
    SysResult looked = platform_.lstat(entry.name, entry.info);
    if (!looked.failed()) return entry;
    if (!isAbsence(looked.error)) raiseLookupFailure(looked.error, entry.name, site);
    noteRemoved(entry.name);
  }
  return std::nullopt;
}

std::vector<DirectoryEntry> Directory::matching(const ResolvedName& pattern, const CallSite& site) {
  std::vector<DirectoryEntry> found;
  if (!isPattern(pattern.last)) {
    std::optional<DirectoryEntry> entry = find(pattern, site);
    if (entry && isDeletable(entry->info)) found.push_back(*entry);
    return found;
  }
  View* view = viewOf(pattern.directory, site);
  if (view == nullptr) return found;
  if (!view->listed) takeListing(*view, pattern.directory, site);

  std::vector<std::string> matched;
  view->listing.forEachWithFoldedPrefix(foldedName(literalPrefix(pattern.last)), [&](std::string_view name) {
    if (dosWildcardMatch(pattern.last, name)) matched.emplace_back(name);
  });
  for (const std::string& name : matched) {
    DirectoryEntry entry{joined(pattern.directory, name), {}};
    SysResult looked = platform_.lstat(entry.name, entry.info);
    if (looked.failed()) {
      if (!isAbsence(looked.error)) raiseLookupFailure(looked.error, entry.name, site);
      view->listing.remove(name);
    } else if (isDeletable(entry.info)) {
      found.push_back(std::move(entry));
    }
  }
  return found;
}

void Directory::noteCreated(const std::string& path) {
  ResolvedName split = splitPath(path);
  auto known = views_.find(split.directory);
  if (known == views_.end() || isHiddenName(split.last)) return;
  View& view = known->second;
  if (view.listed) {
    if (kept_(split.last)) view.listing.insert(split.last);
    return;
  }
  auto variants = view.variants.find(foldedName(split.last));
  if (variants == view.variants.end()) return;  // not asked about yet: asked afresh when it is
  std::vector<std::string>& names = variants->second;
  auto at = std::lower_bound(names.begin(), names.end(), split.last);
  if (at == names.end() || *at != split.last) names.insert(at, split.last);
}

void Directory::noteRemoved(const std::string& path) {
  ResolvedName split = splitPath(path);
  auto known = views_.find(split.directory);
  if (known == views_.end()) return;
  View& view = known->second;
  if (view.listed) {
    view.listing.remove(split.last);
    return;
  }
  auto variants = view.variants.find(foldedName(split.last));
  if (variants == view.variants.end()) return;
  std::erase(variants->second, split.last);
}

void Directory::lookUpAfresh(const std::string& path, const CallSite& site) {
  ResolvedName split = splitPath(path);
  View* view = viewOf(split.directory, site);
  if (view == nullptr || isHiddenName(split.last)) return;
  std::string folded = foldedName(split.last);
  // A view taken afresh asks when it is asked; a stored variant known to
  // it is looked at afresh anyway. Only a name it holds absent is in doubt.
  bool heldAbsent = view->listed || view->variants.contains(folded);
  if (!heldAbsent || !storedNamesOf(*view, folded).empty()) return;
  FileInfo info;
  SysResult looked = platform_.lstat(path, info);
  if (looked.failed()) {
    if (!isAbsence(looked.error)) raiseLookupFailure(looked.error, path, site);
    return;
  }
  noteCreated(path);
}

void Directory::invalidate() { views_.clear(); }

void Directory::recheck() {
  for (auto& [directory, view] : views_) view.suspect = true;
}

Directory::View* Directory::viewOf(const std::string& directory, const CallSite& site) {
  auto known = views_.find(directory);
  if (known != views_.end() && !known->second.suspect) return &known->second;
  // The entry "." inside it exists exactly when the path names a
  // directory, links followed.
  FileInfo info;
  std::string self = joined(directory, ".");
  SysResult looked = platform_.lstat(self, info);
  if (looked.failed()) {
    if (known != views_.end()) views_.erase(known);
    if (isAbsence(looked.error) && !directory.empty()) return nullptr;
    raiseLookupFailure(looked.error, self, site);
  }
  if (known != views_.end()) {
    View& kept = known->second;
    kept.suspect = false;
    if (kept.stampsShowChanges && sameStamps(kept.directory, info)) return &kept;
    kept = View{};
  }
  View& view = views_[directory];
  view.bytes = info.size;
  view.directory = info;
  view.stampsShowChanges = stampsShowChanges(info, platform_.fileSystemClock());
  return &view;
}

void Directory::takeListing(View& view, const std::string& directory, const CallSite& site) {
  // Room is reserved by the directory's size, at least as large as its
  // names on common file systems, so that the names kept are not copied as
  // they come; pages they never reach cost nothing.
  FoldedNameIndex listing;
  listing.reserve(static_cast<std::size_t>(std::clamp(view.bytes, 0LL, kLargestReservation)));
  bool fits = true;
  std::string listedPath = directory.empty() ? "." : directory;
  SysResult listed = platform_.listDirectory(listedPath, [&](std::string_view name) {
    if (!isHiddenName(name) && kept_(name)) fits = fits && listing.add(name);
  });
  if (listed.failed()) raiseLookupFailure(listed.error, listedPath, site);
  if (!fits) raiseRefused(FailureNumber::OutOfMemory, listedPath, ENOMEM, site);
  listing.sort();
  view.variants.clear();
  view.listing = std::move(listing);
  view.listed = true;
}

std::vector<std::string> Directory::storedNamesOf(const View& view, std::string_view folded) const {
  if (view.listed) return view.listing.namesFoldingTo(folded);
  auto variants = view.variants.find(std::string(folded));
  return variants == view.variants.end() ? std::vector<std::string>{} : variants->second;
}

std::optional<DirectoryEntry> Directory::probeVariants(View& view, const std::string& directory, std::string_view last,
                                                       const CallSite& site) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < last.size(); ++i) {
    if (isAsciiLetter(last[i])) letters.push_back(i);
  }
  // Every variant is asked for, so the answer is exact whatever the file
  // system's own idea of case.
  std::vector<DirectoryEntry> present;
  std::string variant(last);
  for (std::size_t mask = 0; mask < (std::size_t{1} << letters.size()); ++mask) {
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      char letter = last[letters[bit]];
      variant[letters[bit]] = (mask >> bit & 1) ? smallByte(letter) : foldedByte(letter);
    }
    DirectoryEntry entry{joined(directory, variant), {}};
    SysResult looked = platform_.lstat(entry.name, entry.info);
    if (looked.failed()) {
      // Named as the run asked for it: the variant asked need not exist.
      if (!isAbsence(looked.error)) raiseLookupFailure(looked.error, joined(directory, last), site);
      continue;
    }
    present.push_back(std::move(entry));
  }
  if (spellingsAlias(present, std::size_t{1} << letters.size())) {
    takeListing(view, directory, site);
    return std::nullopt;
  }
  std::sort(present.begin(), present.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  std::vector<std::string>& known = view.variants[foldedName(last)];
  known.clear();
  for (const DirectoryEntry& entry : present) known.push_back(splitPath(entry.name).last);
  if (present.empty()) return std::nullopt;
  return present.front();
}

}  // namespace nightjob
