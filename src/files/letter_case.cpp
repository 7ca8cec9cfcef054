#include "files/letter_case.h"

#include <algorithm>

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

int compareFolded(std::string_view name, std::string_view folded) {
  std::size_t common = std::min(name.size(), folded.size());
  for (std::size_t i = 0; i < common; ++i) {
    auto left = static_cast<unsigned char>(foldedByte(name[i]));
    auto right = static_cast<unsigned char>(folded[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  return name.size() == folded.size() ? 0 : (name.size() < folded.size() ? -1 : 1);
}

}  // namespace nightjob
