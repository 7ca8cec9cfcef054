#include "files/directory.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "failure/device_failure.h"
#include "files/dos_wildcard.h"
#include "files/folded_order.h"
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

// A listing reserves room by the directory's size, up to this much; an
// entry takes at least this many bytes of it.
constexpr long long kLargestReservation = 64LL * 1024 * 1024;
constexpr std::size_t kSmallestEntryBytes = 8;

// The reason given for a name that name resolution refuses.
constexpr std::string_view kNotAFileName = "not a valid file name";

// The failure of a lookup that could not be made: the directory could not
// be searched or read. `path` is what the refused call was given.
[[noreturn]] void raiseLookupFailure(int error, const std::string& path, const CallSite& site) {
  FailureDetail detail{path, errorText(error)};
  Refusal refusal = refusalOf(error);
  if (auto failure = deviceFailureOf(refusal)) raiseFailure(*failure, site, detail);
  switch (refusal) {
    case Refusal::NoSuchEntry:
    case Refusal::NoSuchDirectory: raiseFailure(FailureNumber::PathNotFound, site, detail);
    case Refusal::NoFreeHandle: raiseFailure(FailureNumber::TooManyFiles, site, detail);
    case Refusal::NoMemory: raiseFailure(FailureNumber::OutOfMemory, site, detail);
    case Refusal::BadName: raiseFailure(FailureNumber::BadFileName, site, detail);
    default: raiseFailure(FailureNumber::PathFileAccessError, site, detail);
  }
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

std::string joined(const std::string& directory, std::string_view name) {
  return ResolvedName{directory, std::string(name)}.path();
}

// Compares a name, its letters folded, with a folded name.
int compareFolded(std::string_view name, std::string_view folded) {
  std::size_t common = std::min(name.size(), folded.size());
  for (std::size_t i = 0; i < common; ++i) {
    auto left = static_cast<unsigned char>(foldedByte(name[i]));
    auto right = static_cast<unsigned char>(folded[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  return name.size() == folded.size() ? 0 : (name.size() < folded.size() ? -1 : 1);
}

bool startsFolded(std::string_view name, std::string_view foldedPrefix) {
  return name.size() >= foldedPrefix.size() && compareFolded(name.substr(0, foldedPrefix.size()), foldedPrefix) == 0;
}

}  // namespace

ResolvedName Directory::resolve(std::string_view name, bool patternAllowed, const CallSite& site) {
  NameResolution resolution = resolveName(name, patternAllowed);
  if (!resolution.resolved) raiseFailure(resolution.refusal, site, {std::string(name), std::string(kNotAFileName)});
  if (viewOf(resolution.resolved->directory, site) == nullptr)
    raiseFailure(FailureNumber::PathNotFound, site, {resolution.resolved->directory, errorText(ENOENT)});
  return std::move(*resolution.resolved);
}

std::optional<DirectoryEntry> Directory::find(const ResolvedName& name, const CallSite& site) {
  View* view = viewOf(name.directory, site);
  if (view == nullptr) return std::nullopt;

  std::string folded = foldedName(name.last);
  if (!view->listed && !view->variants.contains(folded)) {
    auto letters = std::count_if(folded.begin(), folded.end(), [](char byte) { return byte >= 'A' && byte <= 'Z'; });
    if (letters > kMostProbedLetters) {
      takeListing(*view, name.directory, site);
    } else if (view->bytes <= kSmallDirectoryBytes && letters > kMostProbedLettersWhenSmall) {
      takeListing(*view, name.directory, site);
    } else {
      return probeVariants(*view, name.directory, name.last, site);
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

  // Only the names that share the pattern's literal start are looked at;
  // their starts in the listing give the directory order.
  std::string prefix = foldedName(literalPrefix(pattern.last));
  auto first = std::lower_bound(
      view->byFoldedName.begin(), view->byFoldedName.end(), prefix,
      [&](std::uint32_t start, const std::string& wanted) { return compareFolded(nameAt(*view, start), wanted) < 0; });
  std::vector<std::uint32_t> matched;
  for (auto it = first; it != view->byFoldedName.end() && startsFolded(nameAt(*view, *it), prefix); ++it) {
    if (!isGone(*view, *it) && dosWildcardMatch(pattern.last, nameAt(*view, *it))) matched.push_back(*it);
  }
  std::sort(matched.begin(), matched.end());

  for (std::uint32_t start : matched) {
    DirectoryEntry entry{joined(pattern.directory, nameAt(*view, start)), {}};
    SysResult looked = platform_.lstat(entry.name, entry.info);
    if (looked.failed()) {
      if (!isAbsence(looked.error)) raiseLookupFailure(looked.error, entry.name, site);
      markGone(*view, start);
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
    insertListed(view, split.last);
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
    auto at = positionOf(view, split.last);
    if (at != view.byFoldedName.end() && nameAt(view, *at) == split.last) markGone(view, *at);
    return;
  }
  auto variants = view.variants.find(foldedName(split.last));
  if (variants == view.variants.end()) return;
  std::erase(variants->second, split.last);
}

void Directory::invalidate() { views_.clear(); }

Directory::View* Directory::viewOf(const std::string& directory, const CallSite& site) {
  auto known = views_.find(directory);
  if (known != views_.end()) return &known->second;
  // The entry "." inside it exists exactly when the path names a
  // directory, links followed.
  FileInfo info;
  std::string self = joined(directory, ".");
  SysResult looked = platform_.lstat(self, info);
  if (looked.failed()) {
    if (isAbsence(looked.error) && !directory.empty()) return nullptr;
    raiseLookupFailure(looked.error, self, site);
  }
  View& view = views_[directory];
  view.bytes = info.size;
  return &view;
}

void Directory::takeListing(View& view, const std::string& directory, const CallSite& site) {
  // The names go into one block, a NUL after each, so that a listing of
  // 100,000 entries takes little more memory than their names. Room is
  // reserved by the directory's size, at least as large as its names on
  // common file systems, so that the block is not copied as it grows; pages
  // never written cost nothing.
  std::string names;
  std::vector<std::uint32_t> starts;
  auto hint = static_cast<std::size_t>(std::clamp(view.bytes, 0LL, kLargestReservation));
  names.reserve(hint);
  starts.reserve(hint / kSmallestEntryBytes);
  std::string listedPath = directory.empty() ? "." : directory;
  SysResult listed = platform_.listDirectory(listedPath, [&](std::string_view name) {
    if (isHiddenName(name)) return;
    starts.push_back(static_cast<std::uint32_t>(names.size()));
    names += name;
    names += '\0';
  });
  if (listed.failed()) raiseLookupFailure(listed.error, listedPath, site);
  if (names.size() > std::numeric_limits<std::uint32_t>::max())
    raiseFailure(FailureNumber::OutOfMemory, site, {listedPath, errorText(ENOMEM)});
  sortByFoldedName(starts, names);
  view.variants.clear();
  view.names = std::move(names);
  view.byFoldedName = std::move(starts);
  view.gone.clear();
  view.listed = true;
}

std::vector<std::string> Directory::storedNamesOf(const View& view, std::string_view folded) const {
  if (!view.listed) {
    auto variants = view.variants.find(std::string(folded));
    return variants == view.variants.end() ? std::vector<std::string>{} : variants->second;
  }
  std::vector<std::string> names;
  auto first = std::lower_bound(
      view.byFoldedName.begin(), view.byFoldedName.end(), folded,
      [&](std::uint32_t start, std::string_view wanted) { return compareFolded(nameAt(view, start), wanted) < 0; });
  for (auto it = first; it != view.byFoldedName.end() && compareFolded(nameAt(view, *it), folded) == 0; ++it) {
    if (!isGone(view, *it)) names.emplace_back(nameAt(view, *it));
  }
  return names;
}

std::optional<DirectoryEntry> Directory::probeVariants(View& view, const std::string& directory, std::string_view last,
                                                       const CallSite& site) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < last.size(); ++i) {
    if (foldedByte(last[i]) >= 'A' && foldedByte(last[i]) <= 'Z') letters.push_back(i);
  }
  // Every variant is asked for, so the answer is exact whatever the file
  // system's own idea of case.
  std::vector<DirectoryEntry> present;
  std::string variant(last);
  for (std::size_t mask = 0; mask < (std::size_t{1} << letters.size()); ++mask) {
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      char capital = foldedByte(last[letters[bit]]);
      variant[letters[bit]] = (mask >> bit & 1) ? static_cast<char>(capital - 'A' + 'a') : capital;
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
  std::sort(present.begin(), present.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  std::vector<std::string>& known = view.variants[foldedName(last)];
  known.clear();
  for (const DirectoryEntry& entry : present) known.push_back(splitPath(entry.name).last);
  if (present.empty()) return std::nullopt;
  return present.front();
}

std::vector<std::uint32_t>::iterator Directory::positionOf(View& view, std::string_view stored) {
  std::string folded = foldedName(stored);
  return std::lower_bound(view.byFoldedName.begin(), view.byFoldedName.end(), stored,
                          [&](std::uint32_t start, std::string_view) {
                            std::string_view name = nameAt(view, start);
                            int order = compareFolded(name, folded);
                            return order != 0 ? order < 0 : name < stored;
                          });
}

void Directory::insertListed(View& view, const std::string& stored) {
  auto at = positionOf(view, stored);
  if (at != view.byFoldedName.end() && nameAt(view, *at) == stored) {
    auto gone = std::lower_bound(view.gone.begin(), view.gone.end(), *at);
    if (gone != view.gone.end() && *gone == *at) view.gone.erase(gone);
    return;
  }
  if (view.names.size() + stored.size() + 1 > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  auto start = static_cast<std::uint32_t>(view.names.size());
  view.names += stored;
  view.names += '\0';
  view.byFoldedName.insert(at, start);
}

std::string_view Directory::nameAt(const View& view, std::uint32_t start) {
  return std::string_view(view.names.data() + start);
}

bool Directory::isGone(const View& view, std::uint32_t start) {
  return std::binary_search(view.gone.begin(), view.gone.end(), start);
}

void Directory::markGone(View& view, std::uint32_t start) {
  auto at = std::lower_bound(view.gone.begin(), view.gone.end(), start);
  if (at == view.gone.end() || *at != start) view.gone.insert(at, start);
}

}  // namespace nightjob
