#include "files/folded_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "files/letter_case.h"

namespace nightjob {
namespace {

// Below this many names a bucket is sorted by comparison.
constexpr std::ptrdiff_t kSmallestSplit = 32;
// Names that agree beyond this many bytes are sorted by comparison, which
// bounds the depth of the recursion.
constexpr std::size_t kDeepestSplit = 32;

class FoldedSort {
 public:
  explicit FoldedSort(const std::string& names) : names_(names.data()) {}

  // Sorts names that agree, folded, in their first `depth` bytes.
  void sort(std::uint32_t* first, std::uint32_t* last, std::size_t depth) const {
    if (last - first < kSmallestSplit || depth > kDeepestSplit) {
      std::sort(first, last, [&](std::uint32_t a, std::uint32_t b) { return less(a, b, depth); });
      return;
    }
    // Distribute by the folded byte at `depth`, then sort each bucket on
    // the next byte.
    std::array<std::ptrdiff_t, 256> count = distribute(first, last, depth);
    // Names that ended here fold alike: bytewise among themselves.
    std::sort(first, first + count[0],
              [&](std::uint32_t a, std::uint32_t b) { return std::strcmp(names_ + a, names_ + b) < 0; });
    std::uint32_t* start = first + count[0];
    for (std::size_t byte = 1; byte < 256; ++byte) {
      if (count[byte] > 1) sort(start, start + count[byte], depth + 1);
      start += count[byte];
    }
  }

  // Puts the names in order of their folded byte at `depth` (0 once a name
  // has ended), in place; the count of names of each byte.
  std::array<std::ptrdiff_t, 256> distribute(std::uint32_t* first, std::uint32_t* last, std::size_t depth) const {
    std::array<std::ptrdiff_t, 256> count{};
    for (std::uint32_t* at = first; at != last; ++at) ++count[byteAt(*at, depth)];
    std::array<std::uint32_t*, 256> next{};
    std::array<std::uint32_t*, 256> end{};
    std::uint32_t* start = first;
    for (std::size_t byte = 0; byte < 256; ++byte) {
      next[byte] = start;
      start += count[byte];
      end[byte] = start;
    }
    for (std::size_t byte = 0; byte < 256; ++byte) {
      while (next[byte] != end[byte]) {
        std::uint32_t moving = *next[byte];
        for (unsigned char home = byteAt(moving, depth); home != byte; home = byteAt(moving, depth)) {
          std::swap(moving, *next[home]++);
        }
        *next[byte]++ = moving;
      }
    }
    return count;
  }

 private:
  unsigned char byteAt(std::uint32_t offset, std::size_t depth) const {
    return static_cast<unsigned char>(foldedByte(names_[offset + depth]));
  }

  // Compares from `depth` on, the bytes before it being alike.
  bool less(std::uint32_t a, std::uint32_t b, std::size_t depth) const {
    for (std::size_t at = depth;; ++at) {
      unsigned char left = byteAt(a, at);
      unsigned char right = byteAt(b, at);
      if (left != right) return left < right;
      if (left == 0) return std::strcmp(names_ + a, names_ + b) < 0;
    }
  }

  const char* names_;
};

}  // namespace

void sortByFoldedName(std::span<std::uint32_t> offsets, const std::string& names, std::size_t depth) {
  FoldedSort(names).sort(offsets.data(), offsets.data() + offsets.size(), depth);
}

std::array<std::size_t, 257> bucketByFirstFoldedByte(std::span<std::uint32_t> offsets, const std::string& names) {
  std::array<std::ptrdiff_t, 256> count =
      FoldedSort(names).distribute(offsets.data(), offsets.data() + offsets.size(), 0);
  std::array<std::size_t, 257> bounds{};
  for (std::size_t byte = 0; byte < 256; ++byte)
    bounds[byte + 1] = bounds[byte] + static_cast<std::size_t>(count[byte]);
  return bounds;
}

}  // namespace nightjob
