#include "files/directory.h"

#include <algorithm>
#include <cerrno>

#include "failure/device_failure.h"
#include "files/dos_wildcard.h"
#include "platform/refusal.h"

namespace nightjob {
namespace {

// Names with more letters than this are looked up in a listing rather than
// by asking for each of their 2^letters case variants.
constexpr int kMostProbedLetters = 12;

// The failure of a lookup that could not be made: the directory could not
// be searched or read.
[[noreturn]] void raiseLookupFailure(int error, const CallSite& site) {
  Refusal refusal = refusalOf(error);
  if (auto failure = deviceFailureOf(refusal)) raiseFailure(*failure, site);
  switch (refusal) {
    case Refusal::NoSuchEntry:
    case Refusal::NoSuchDirectory: raiseFailure(FailureNumber::PathNotFound, site);
    case Refusal::NoFreeHandle: raiseFailure(FailureNumber::TooManyFiles, site);
    case Refusal::NoMemory: raiseFailure(FailureNumber::OutOfMemory, site);
    case Refusal::BadName: raiseFailure(FailureNumber::BadFileName, site);
    default: raiseFailure(FailureNumber::PathFileAccessError, site);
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

}  // namespace

void Directory::checkName(std::string_view name, bool patternAllowed, const CallSite& site) {
  FailureNumber refusal{};
  std::optional<ResolvedName> resolved = resolveName(name, patternAllowed, refusal);
  if (!resolved) raiseFailure(refusal, site);
  if (viewOf(resolved->directory, site) == nullptr) raiseFailure(FailureNumber::PathNotFound, site);
}

std::optional<DirectoryEntry> Directory::find(std::string_view name, const CallSite& site) {
  FailureNumber refusal{};
  std::optional<ResolvedName> resolved = resolveName(name, false, refusal);
  if (!resolved) return std::nullopt;
  View* view = viewOf(resolved->directory, site);
  if (view == nullptr) return std::nullopt;

  std::string folded = foldedName(resolved->last);
  if (!view->listed && !view->variants.contains(folded)) {
    auto letters = std::count_if(folded.begin(), folded.end(), [](char byte) { return byte >= 'A' && byte <= 'Z'; });
    if (letters > kMostProbedLetters) {
      takeListing(*view, resolved->directory, site);
    } else {
      return probeVariants(*view, resolved->directory, resolved->last, site);
    }
  }
  // Known names are looked at afresh, for their current attributes; one
  // that has gone since is forgotten and the next variant tried.
  for (const std::string& stored : storedNamesOf(*view, folded)) {
    DirectoryEntry entry{joined(resolved->directory, stored), {}};
    SysResult looked = platform_.lstat(entry.name, entry.info);
    if (!looked.failed()) return entry;
    if (!isAbsence(looked.error)) raiseLookupFailure(looked.error, site);
    noteRemoved(entry.name);
  }
  return std::nullopt;
}

std::vector<DirectoryEntry> Directory::matching(std::string_view pattern, const CallSite& site) {
  FailureNumber refusal{};
  std::optional<ResolvedName> resolved = resolveName(pattern, true, refusal);
  if (!resolved) return {};
  std::vector<DirectoryEntry> found;
  if (!isPattern(resolved->last)) {
    std::optional<DirectoryEntry> entry = find(pattern, site);
    if (entry && isDeletable(entry->info)) found.push_back(*entry);
    return found;
  }
  View* view = viewOf(resolved->directory, site);
  if (view == nullptr) return found;
  if (!view->listed) takeListing(*view, resolved->directory, site);

  // Only the names that share the pattern's literal start are looked at.
  std::string prefix = foldedName(literalPrefix(resolved->last));
  auto first = std::lower_bound(view->byFoldedName.begin(), view->byFoldedName.end(), prefix,
                                [](const View::Key& key, const std::string& wanted) { return key.folded < wanted; });
  std::vector<std::uint32_t> matched;
  for (auto it = first; it != view->byFoldedName.end() && it->folded.starts_with(prefix); ++it) {
    if (!view->gone[it->index] && dosWildcardMatch(resolved->last, view->names[it->index]))
      matched.push_back(it->index);
  }
  std::sort(matched.begin(), matched.end());

  for (std::uint32_t index : matched) {
    DirectoryEntry entry{joined(resolved->directory, view->names[index]), {}};
    SysResult looked = platform_.lstat(entry.name, entry.info);
    if (looked.failed()) {
      if (!isAbsence(looked.error)) raiseLookupFailure(looked.error, site);
      view->gone[index] = true;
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
    if (at != view.byFoldedName.end() && view.names[at->index] == split.last) view.gone[at->index] = true;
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
  if (!directory.empty()) {
    // The entry "." inside it exists exactly when the path names a
    // directory, links followed.
    FileInfo info;
    SysResult looked = platform_.lstat(joined(directory, "."), info);
    if (looked.failed()) {
      if (isAbsence(looked.error)) return nullptr;
      raiseLookupFailure(looked.error, site);
    }
  }
  return &views_[directory];
}

void Directory::takeListing(View& view, const std::string& directory, const CallSite& site) {
  std::vector<DirEntry> entries;
  SysResult listed = platform_.listDirectory(directory.empty() ? "." : directory, entries);
  if (listed.failed()) raiseLookupFailure(listed.error, site);
  view.variants.clear();
  view.names.clear();
  for (DirEntry& entry : entries) {
    if (!isHiddenName(entry.name)) view.names.push_back(std::move(entry.name));
  }
  view.gone.assign(view.names.size(), false);
  view.byFoldedName.clear();
  view.byFoldedName.reserve(view.names.size());
  for (std::uint32_t i = 0; i < view.names.size(); ++i) view.byFoldedName.push_back({foldedName(view.names[i]), i});
  std::sort(view.byFoldedName.begin(), view.byFoldedName.end(), [&](const View::Key& a, const View::Key& b) {
    int order = a.folded.compare(b.folded);
    return order != 0 ? order < 0 : view.names[a.index] < view.names[b.index];
  });
  view.listed = true;
}

std::vector<std::string> Directory::storedNamesOf(const View& view, std::string_view folded) const {
  if (!view.listed) {
    auto variants = view.variants.find(std::string(folded));
    return variants == view.variants.end() ? std::vector<std::string>{} : variants->second;
  }
  std::vector<std::string> names;
  auto first = std::lower_bound(view.byFoldedName.begin(), view.byFoldedName.end(), folded,
                                [](const View::Key& key, std::string_view wanted) { return key.folded < wanted; });
  for (auto it = first; it != view.byFoldedName.end() && it->folded == folded; ++it) {
    if (!view.gone[it->index]) names.push_back(view.names[it->index]);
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
      if (!isAbsence(looked.error)) raiseLookupFailure(looked.error, site);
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

std::vector<Directory::View::Key>::iterator Directory::positionOf(View& view, const std::string& stored) {
  std::string folded = foldedName(stored);
  return std::lower_bound(view.byFoldedName.begin(), view.byFoldedName.end(), stored,
                          [&](const View::Key& key, const std::string&) {
                            int order = key.folded.compare(folded);
                            return order != 0 ? order < 0 : view.names[key.index] < stored;
                          });
}

void Directory::insertListed(View& view, const std::string& stored) {
  auto at = positionOf(view, stored);
  if (at != view.byFoldedName.end() && view.names[at->index] == stored) {
    view.gone[at->index] = false;
    return;
  }
  view.names.push_back(stored);
  view.gone.push_back(false);
  view.byFoldedName.insert(at, View::Key{foldedName(stored), static_cast<std::uint32_t>(view.names.size() - 1)});
}

}  // namespace nightjob
