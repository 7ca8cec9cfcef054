#include "files/folded_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "files/letter_case.h"

namespace nightjob::testing {
namespace {

// Packs names as the listing does and gives them back in sorted order.
std::vector<std::string> sorted(const std::vector<std::string>& names) {
  std::string packed;
  std::vector<std::uint32_t> starts;
  for (const std::string& name : names) {
    starts.push_back(static_cast<std::uint32_t>(packed.size()));
    packed += name;
    packed += '\0';
  }
  sortByFoldedName(starts, packed);
  std::vector<std::string> out;
  out.reserve(starts.size());
  for (std::uint32_t start : starts) out.emplace_back(packed.data() + start);
  return out;
}

// The order by plain comparison: folded bytes, then the bytes themselves.
std::vector<std::string> expected(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string foldedA = foldedName(a);
    std::string foldedB = foldedName(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
  });
  return names;
}

TEST(FoldedOrder, CaseVariantsSitTogetherTheSmallestFirst) {
  std::vector<std::string> names = {"user.maz", "USER.MAZ", "User.Bak", "user", "users", "_x", "Z", "a", "\xe9t\xe9"};
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"a", "user", "User.Bak", "USER.MAZ", "user.maz", "users", "Z",
                                                     "_x", "\xe9t\xe9"}));
}

// Enough names sharing long starts to be split byte by byte, with case
// variants, names that are the start of others and bytes above 0x7F.
TEST(FoldedOrder, LargeListingsAgreeWithPlainComparison) {
  std::mt19937 random(7);
  const std::string alphabet = "aAbB_1.\x80\xff";
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    std::string name = i % 3 == 0 ? "other" : "OTHER";
    for (std::size_t length = random() % 40; length > 0; --length) name += alphabet[random() % alphabet.size()];
    names.push_back(name);
  }
  for (int i = 0; i < 2000; ++i) names.push_back(std::to_string(i % 60) + "_" + std::to_string(i) + ".maz");
  EXPECT_EQ(sorted(names), expected(names));
}

}  // namespace
}  // namespace nightjob::testing
