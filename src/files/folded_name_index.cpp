#include "files/folded_name_index.h"

#include <algorithm>
#include <limits>
#include <new>

#include "files/folded_order.h"
#include "files/letter_case.h"

namespace nightjob {
namespace {

// An entry takes at least this many bytes of a listing's names.
constexpr std::size_t kSmallestEntryBytes = 8;

bool startsFolded(std::string_view name, std::string_view foldedPrefix) {
  return name.size() >= foldedPrefix.size() && compareFolded(name.substr(0, foldedPrefix.size()), foldedPrefix) == 0;
}

}  // namespace

void FoldedNameIndex::reserve(std::size_t bytes) {
  names_.reserve(bytes);
  byFoldedName_.reserve(bytes / kSmallestEntryBytes);
}

bool FoldedNameIndex::add(std::string_view name) {
  if (names_.size() + name.size() + 1 > std::numeric_limits<std::uint32_t>::max()) return false;
  byFoldedName_.push_back(static_cast<std::uint32_t>(names_.size()));
  names_ += name;
  names_ += '\0';
  return true;
}

void FoldedNameIndex::sort() { sortByFoldedName(byFoldedName_, names_); }

std::vector<std::string> FoldedNameIndex::namesFoldingTo(std::string_view folded) const {
  std::vector<std::string> names;
  for (auto it = firstFoldingFrom(folded); it != byFoldedName_.end() && compareFolded(nameAt(*it), folded) == 0; ++it) {
    if (!isGone(*it)) names.emplace_back(nameAt(*it));
  }
  return names;
}

void FoldedNameIndex::forEachWithFoldedPrefix(std::string_view foldedPrefix,
                                              const std::function<void(std::string_view name)>& visit) const {
  // The starts of the names that share the prefix give the directory order.
  Starts matched;
  for (auto it = firstFoldingFrom(foldedPrefix); it != byFoldedName_.end() && startsFolded(nameAt(*it), foldedPrefix);
       ++it) {
    if (!isGone(*it)) matched.push_back(*it);
  }
  std::sort(matched.begin(), matched.end());
  for (std::uint32_t start : matched) visit(nameAt(start));
}

void FoldedNameIndex::insert(std::string_view stored) {
  auto at = positionOf(stored);
  if (at != byFoldedName_.end() && nameAt(*at) == stored) {
    auto gone = std::lower_bound(gone_.begin(), gone_.end(), *at);
    if (gone != gone_.end() && *gone == *at) gone_.erase(gone);
    return;
  }
  if (names_.size() + stored.size() + 1 > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  auto start = static_cast<std::uint32_t>(names_.size());
  names_ += stored;
  names_ += '\0';
  byFoldedName_.insert(at, start);
}

void FoldedNameIndex::remove(std::string_view stored) {
  auto at = positionOf(stored);
  if (at == byFoldedName_.end() || nameAt(*at) != stored) return;
  auto gone = std::lower_bound(gone_.begin(), gone_.end(), *at);
  if (gone == gone_.end() || *gone != *at) gone_.insert(gone, *at);
}

std::string_view FoldedNameIndex::nameAt(std::uint32_t start) const { return std::string_view(names_.data() + start); }

FoldedNameIndex::Starts::const_iterator FoldedNameIndex::firstFoldingFrom(std::string_view folded) const {
  return std::lower_bound(
      byFoldedName_.begin(), byFoldedName_.end(), folded,
      [&](std::uint32_t start, std::string_view wanted) { return compareFolded(nameAt(start), wanted) < 0; });
}

FoldedNameIndex::Starts::iterator FoldedNameIndex::positionOf(std::string_view stored) {
  std::string folded = foldedName(stored);
  return std::lower_bound(byFoldedName_.begin(), byFoldedName_.end(), stored,
                          [&](std::uint32_t start, std::string_view) {
                            std::string_view name = nameAt(start);
                            int order = compareFolded(name, folded);
                            return order != 0 ? order < 0 : name < stored;
                          });
}

bool FoldedNameIndex::isGone(std::uint32_t start) const {
  return std::binary_search(gone_.begin(), gone_.end(), start);
}

}  // namespace nightjob
