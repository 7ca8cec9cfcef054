#include "files/folded_name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nightjob::testing {
namespace {

FoldedNameIndex indexOf(const std::vector<std::string>& names) {
  FoldedNameIndex index;
  for (const std::string& name : names) EXPECT_TRUE(index.add(name));
  index.sort();
  return index;
}

std::vector<std::string> withPrefix(const FoldedNameIndex& index, std::string_view foldedPrefix) {
  std::vector<std::string> names;
  index.forEachWithFoldedPrefix(foldedPrefix, [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

using Names = std::vector<std::string>;

TEST(FoldedNameIndex, FindsEveryCaseVariantOfANameTheSmallestFirst) {
  FoldedNameIndex index =
      indexOf({"user.maz", "Daily2.fil", "USER.MAZ", "daily2.FIL", "user.mazz", "User.Maz", "user"});
  EXPECT_EQ(index.namesFoldingTo("USER.MAZ"), (Names{"USER.MAZ", "User.Maz", "user.maz"}));
  EXPECT_EQ(index.namesFoldingTo("DAILY2.FIL"), (Names{"Daily2.fil", "daily2.FIL"}));
  EXPECT_EQ(index.namesFoldingTo("USER.MA"), Names{});
  EXPECT_EQ(index.namesFoldingTo("LIMIT.FIL"), Names{});
  EXPECT_EQ(FoldedNameIndex().namesFoldingTo("USER.MAZ"), Names{});
}

TEST(FoldedNameIndex, GivesTheNamesSharingAPrefixInDirectoryOrder) {
  FoldedNameIndex index = indexOf({"5_b.maz", "15_1.maz", "5_A.dat", "5.plr", "other", "5_1.MAZ", "5_"});
  EXPECT_EQ(withPrefix(index, "5_"), (Names{"5_b.maz", "5_A.dat", "5_1.MAZ", "5_"}));
  EXPECT_EQ(withPrefix(index, "5"), (Names{"5_b.maz", "5_A.dat", "5.plr", "5_1.MAZ", "5_"}));
  EXPECT_EQ(withPrefix(index, "6"), Names{});
  EXPECT_EQ(withPrefix(index, "").size(), 7u);
}

TEST(FoldedNameIndex, KeepsInStepWithNamesGoneAndNamesMade) {
  FoldedNameIndex index = indexOf({"a.fil", "A.FIL", "5_1.maz", "5_2.maz"});
  index.remove("A.FIL");
  index.remove("a.FIL");  // never there: passed over
  EXPECT_EQ(index.namesFoldingTo("A.FIL"), Names{"a.fil"});
  index.remove("5_1.maz");
  EXPECT_EQ(withPrefix(index, "5_"), Names{"5_2.maz"});

  index.insert("A.FIL");  // back again, in its old place
  index.insert("5_0.maz");
  index.insert("A.Fil");
  index.insert("A.Fil");  // made twice: kept once
  EXPECT_EQ(index.namesFoldingTo("A.FIL"), (Names{"A.FIL", "A.Fil", "a.fil"}));
  EXPECT_EQ(withPrefix(index, "5_"), (Names{"5_2.maz", "5_0.maz"}));  // made since the listing: last
}

// Names that are the start of others, bytes above 0x7F and the characters
// between the capitals and the small letters sort by their folded bytes.
TEST(FoldedNameIndex, FoldsOnlyAsciiLetters) {
  FoldedNameIndex index = indexOf({"_x", "\xe9t\xe9", "\xc9T\xc9", "Z", "a", "[b"});
  EXPECT_EQ(index.namesFoldingTo("\xe9T\xe9"), Names{"\xe9t\xe9"});
  EXPECT_EQ(withPrefix(index, "_"), Names{"_x"});
  EXPECT_EQ(index.namesFoldingTo("A"), Names{"a"});
}

// Buckets are sorted when first searched; names made since the listing go
// into their bucket and move the ones after it.
TEST(FoldedNameIndex, KeepsLargeListingsSearchableAcrossBuckets) {
  Names names;
  for (int i = 0; i < 3000; ++i) names.push_back((i % 2 ? "other" : "OTHER") + std::to_string(i) + ".dat");
  for (int slot = 1; slot <= 50; ++slot) names.push_back(std::to_string(slot) + "_1.maz");
  FoldedNameIndex index = indexOf(names);
  EXPECT_EQ(index.namesFoldingTo("OTHER2999.DAT"), Names{"other2999.dat"});
  index.insert("a.fil");  // a bucket before the others
  index.insert("0_1.MAZ");
  EXPECT_EQ(index.namesFoldingTo("17_1.MAZ"), Names{"17_1.maz"});
  EXPECT_EQ(withPrefix(index, "4"), (Names{"4_1.maz", "40_1.maz", "41_1.maz", "42_1.maz", "43_1.maz", "44_1.maz",
                                           "45_1.maz", "46_1.maz", "47_1.maz", "48_1.maz", "49_1.maz"}));
  EXPECT_EQ(index.namesFoldingTo("OTHER0.DAT"), Names{"OTHER0.dat"});
  EXPECT_EQ(index.namesFoldingTo("A.FIL"), Names{"a.fil"});
  EXPECT_EQ(withPrefix(index, "0"), Names{"0_1.MAZ"});
  EXPECT_EQ(withPrefix(index, "").size(), names.size() + 2);
}

}  // namespace
}  // namespace nightjob::testing
