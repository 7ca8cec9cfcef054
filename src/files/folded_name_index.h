#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nightjob {

// The names of one directory listing, kept compact (one block of names, a
// NUL after each, and one 32-bit start for each) and found by their names
// with ASCII letters folded. Names are added in directory order; the run's
// own creations and deletions since the listing are kept in step.
class FoldedNameIndex {
 public:
  // Room for a listing of about `bytes` of names, as far as the system
  // grants it lazily: pages never written cost nothing.
  void reserve(std::size_t bytes);

  // Adds a listed name, in directory order; false, adding nothing, when the
  // names would pass 4 GiB.
  bool add(std::string_view name);

  // Makes the names added so far searchable; call once, after the listing.
  // The names are put in buckets by their first folded byte, and each
  // bucket is sorted when it is first searched.
  void sort();

  // The names present that fold to `folded`, bytewise smallest first.
  std::vector<std::string> namesFoldingTo(std::string_view folded) const;

  // Calls `visit` with each name present whose folded form begins with
  // `foldedPrefix`, in directory order (names inserted since the listing
  // last). `visit` must not change the index.
  void forEachWithFoldedPrefix(std::string_view foldedPrefix,
                               const std::function<void(std::string_view name)>& visit) const;

  // A name that has come into being since the listing (or come back).
  void insert(std::string_view stored);

  // A name that has gone since the listing; a name not there is passed over.
  void remove(std::string_view stored);

 private:
  using Starts = std::vector<std::uint32_t>;
  using Range = std::span<std::uint32_t>;

  // The sorted starts of the names whose folded form begins with `byte`.
  Range bucket(unsigned char byte) const;

  std::string_view nameAt(std::uint32_t start) const;
  // The starts of the bucket of `folded` from the first whose name folds
  // to `folded` or after it; every bucket for an empty `folded`.
  Range fromFolded(std::string_view folded) const;
  // Where `stored` sits, or would sit, among the sorted starts.
  Starts::iterator positionOf(std::string_view stored);
  bool isGone(std::uint32_t start) const;

  std::string names_;
  // Where each name starts in `names_`, sorted by folded name, then
  // bytewise, so case variants sit together, the smallest first.
  // Sorted lazily, bucket by bucket, hence mutable.
  mutable Starts byFoldedName_;
  // Where the bucket of each first folded byte begins in byFoldedName_.
  std::array<std::size_t, 257> bucketStart_{};
  mutable std::bitset<256> bucketSorted_;
  // Where the names gone since the listing start, sorted.
  Starts gone_;
};

}  // namespace nightjob
