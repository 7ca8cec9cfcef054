#include "files/letter_case.h"

#include <gtest/gtest.h>

namespace nightjob {
namespace {

TEST(LetterCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(foldedName("Daily2.fil_\xe4z{@`"), "DAILY2.FIL_\xe4Z{@`");
  EXPECT_EQ(smallName("USER.Maz_\xc4Z[@`"), "user.maz_\xc4z[@`");
}

TEST(LetterCase, ComparesANameFoldedWithAFoldedName) {
  EXPECT_EQ(compareFolded("user.maz", "USER.MAZ"), 0);
  EXPECT_LT(compareFolded("user", "USER.MAZ"), 0);
  EXPECT_GT(compareFolded("user.mazz", "USER.MAZ"), 0);
  EXPECT_LT(compareFolded("Z", "_"), 0);  // 'Z' below '_', whatever the case written
  EXPECT_LT(compareFolded("z", "_"), 0);
  EXPECT_GT(compareFolded("\xe9", "Z"), 0);  // bytes above 0x7F unsigned
}

TEST(LetterCase, ComparesTwoNamesWithBothFolded) {
  EXPECT_EQ(compareBothFolded("User.Maz", "uSER.mAZ"), 0);
  EXPECT_LT(compareBothFolded("z", "_"), 0);  // folded on the left
  EXPECT_GT(compareBothFolded("_", "z"), 0);  // and on the right
  EXPECT_LT(compareBothFolded("user", "USER.MAZ"), 0);
}

}  // namespace
}  // namespace nightjob
