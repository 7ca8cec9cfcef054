/*
 * Keeps a directory listing searchable by case-folded name while entries come and go. `add`
 * appends names to one block and records their starts, and `sort` then groups those starts by
 * first folded byte. A lookup sorts a bucket on first use and finds its place by binary search.
 * Later insertions go straight to their sorted place, while removals only mark the start in
 * `gone_`, which lookups skip. A start thus serves both as a name's identity and as its rank in
 * directory order.
 */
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

void FoldedNameIndex::sort() {
  bucketStart_ = bucketByFirstFoldedByte(byFoldedName_, names_);
  bucketSorted_.reset();
}

FoldedNameIndex::Range FoldedNameIndex::bucket(unsigned char byte) const {
  Range range(byFoldedName_.data() + bucketStart_[byte], bucketStart_[byte + 1] - bucketStart_[byte]);
  if (!bucketSorted_[byte]) {
    // The names of a bucket already agree in their first folded byte, so the sort begins at depth
    // 1.
    sortByFoldedName(range, names_, 1);
    bucketSorted_[byte] = true;
  }
  return range;
}

std::vector<std::string> FoldedNameIndex::namesFoldingTo(std::string_view folded) const {
  std::vector<std::string> names;
  for (std::uint32_t start : fromFolded(folded)) {
    // Names that fold alike sit side by side, so the first one that differs ends the search.
    if (compareFolded(nameAt(start), folded) != 0) break;
    if (!isGone(start)) names.emplace_back(nameAt(start));
  }
  return names;
}

void FoldedNameIndex::forEachWithFoldedPrefix(std::string_view foldedPrefix,
                                              const std::function<void(std::string_view name)>& visit) const {
  // The starts of the names that share the prefix give the directory order.
  Starts matched;
  for (std::uint32_t start : fromFolded(foldedPrefix)) {
    if (!startsFolded(nameAt(start), foldedPrefix)) break;
    if (!isGone(start)) matched.push_back(start);
  }
  std::sort(matched.begin(), matched.end());
  for (std::uint32_t start : matched) visit(nameAt(start));
}

void FoldedNameIndex::insert(std::string_view stored) {
  auto at = positionOf(stored);
  if (at != byFoldedName_.end() && nameAt(*at) == stored) {
    // A name still in the block keeps its old start, so one removed and created again returns to
    // its former place in directory order; only its mark in `gone_` is dropped.
    auto gone = std::lower_bound(gone_.begin(), gone_.end(), *at);
    if (gone != gone_.end() && *gone == *at) gone_.erase(gone);
    return;
  }
  if (names_.size() + stored.size() + 1 > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  auto start = static_cast<std::uint32_t>(names_.size());
  names_ += stored;
  names_ += '\0';
  // `at` is still valid here, because only `names_` has grown since the search.
  byFoldedName_.insert(at, start);
  auto after = static_cast<std::size_t>(static_cast<unsigned char>(foldedByte(stored.front()))) + 1;
  // The buckets after the name's own move up by one. For a name beginning with `a`, folded to 65,
  // the bounds 66 to 256 grow and bound 65 stays.
  for (std::size_t byte = after; byte < bucketStart_.size(); ++byte) ++bucketStart_[byte];
}

void FoldedNameIndex::remove(std::string_view stored) {
  auto at = positionOf(stored);
  if (at == byFoldedName_.end() || nameAt(*at) != stored) return;
  auto gone = std::lower_bound(gone_.begin(), gone_.end(), *at);
  // The name's bytes and its sorted start stay in place, so no bucket bound moves. A start already
  // marked is not entered twice.
  if (gone == gone_.end() || *gone != *at) gone_.insert(gone, *at);
}

std::string_view FoldedNameIndex::nameAt(std::uint32_t start) const { return std::string_view(names_.data() + start); }

FoldedNameIndex::Range FoldedNameIndex::fromFolded(std::string_view folded) const {
  if (folded.empty()) {
    // The whole array is in folded order only once each of its buckets has been sorted.
    for (std::size_t byte = 0; byte < 256; ++byte) bucket(static_cast<unsigned char>(byte));
    return Range(byFoldedName_);
  }
  Range range = bucket(static_cast<unsigned char>(folded.front()));
  auto first = std::lower_bound(range.begin(), range.end(), folded, [&](std::uint32_t start, std::string_view wanted) {
    return compareFolded(nameAt(start), wanted) < 0;
  });
  return range.subspan(static_cast<std::size_t>(first - range.begin()));
}

FoldedNameIndex::Starts::iterator FoldedNameIndex::positionOf(std::string_view stored) {
  std::string folded = foldedName(stored);
  Range range = bucket(static_cast<unsigned char>(folded.front()));
  auto first = byFoldedName_.begin() + (range.data() - byFoldedName_.data());
  return std::lower_bound(first, first + static_cast<std::ptrdiff_t>(range.size()), stored,
                          [&](std::uint32_t start, std::string_view) {
                            std::string_view name = nameAt(start);
                            int order = compareFolded(name, folded);
                            // This must be the order sortByFoldedName leaves, or the binary search
                            // would miss names. `README` and `Readme` fold alike, so their bytes
                            // decide and `README` comes first.
                            return order != 0 ? order < 0 : name < stored;
                          });
}

bool FoldedNameIndex::isGone(std::uint32_t start) const {
  return std::binary_search(gone_.begin(), gone_.end(), start);
}

}  // namespace nightjob
