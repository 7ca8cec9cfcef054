/*
 * Folds ASCII letters in names and orders names by their bytes, folding each byte as the
 * comparison reaches it, so that no folded copy is built.
 */
#include "files/letter_case.h"

#include <algorithm>
#include <cstddef>

namespace nightjob {

std::string foldedName(std::string_view name) {
  std::string folded(name);
  for (char& byte : folded) byte = foldedByte(byte);
  return folded;
}

std::string smallName(std::string_view name) {
  std::string small(name);
  for (char& byte : small) byte = smallByte(byte);
  return small;
}

namespace {

// Compares the names byte by byte, each byte as `leftByte` and `rightByte` give it.
template <typename LeftByte, typename RightByte>
int compareBytes(std::string_view left, std::string_view right, LeftByte leftByte, RightByte rightByte) {
  std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Compared unsigned, so that a byte such as C3 hex sorts after the ASCII letters even where
    // char is signed.
    auto l = static_cast<unsigned char>(leftByte(left[i]));
    auto r = static_cast<unsigned char>(rightByte(right[i]));
    if (l != r) return l < r ? -1 : 1;
  }
  // With the common bytes alike the shorter name comes first: AB before ABC.
  return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

char asItIs(char byte) { return byte; }

}  // namespace

int compareFolded(std::string_view name, std::string_view folded) {
  return compareBytes(name, folded, foldedByte, asItIs);
}

int compareBothFolded(std::string_view left, std::string_view right) {
  return compareBytes(left, right, foldedByte, foldedByte);
}

bool foldedOrderLess(std::string_view left, std::string_view right) {
  int folded = compareBothFolded(left, right);
  // The raw bytes settle ties alone: a.maz and A.MAZ fold alike, and A.MAZ comes first because 41
  // hex is below 61.
  return folded != 0 ? folded < 0 : left < right;
}

}  // namespace nightjob
