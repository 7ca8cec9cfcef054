/*
 * Checks how a written name is split into a directory and a last part, and which failure a bad
 * name gives. A table of names goes through resolveName, each row expecting either the two parts
 * or a refusal's text. A second test joins such parts into a path and splits paths back, so that
 * the two directions agree.
 */
#include "files/name_resolution.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nightjob {
namespace {

struct Resolution {
  const char* name;
  bool patternAllowed;
  // An empty string is a good answer, the current directory; only a null pointer marks a refusal.
  const char* directory;  // nullptr: refused
  const char* last;       // or the refusal's failure text
};

TEST(NameResolution, SplitsGoodNamesAndRefusesBadOnes) {
  const Resolution cases[] = {
      {"user.maz", false, "", "user.maz"},
      {"./User.Maz", false, "", "User.Maz"},
      {"sub/../daily2.fil", false, "", "daily2.fil"},
      {"sub\\5.plr", false, "sub", "5.plr"},
      {"../up/x.fil", false, "../up", "x.fil"},
      {"/tmp/a/../b.fil", false, "/tmp", "b.fil"},
      {"/x.fil", false, "/", "x.fil"},
      {"5_*.*", true, "", "5_*.*"},
      {"", false, nullptr, "Bad file name or number"},
      {"c:user.maz", false, nullptr, "Device unavailable"},
      {"5_*.*", false, nullptr, "Bad file name"},
      {"*/x.fil", true, nullptr, "Bad file name"},
      {"a+b.fil", false, nullptr, "Bad file name"},
      {"a\"b", false, nullptr, "Bad file name"},
      {"a|b", false, nullptr, "Bad file name"},
      {"ab:c", false, nullptr, "Bad file name"},
      {"a[1]", false, nullptr, "Bad file name"},
      {"tab\there", false, nullptr, "Bad file name"},
      {".hidden", false, nullptr, "Bad file name"},
      {"sub/.tmp", false, nullptr, "Bad file name"},
      {"/..", false, nullptr, "Bad file name"},
      {"a//b", false, nullptr, "Bad file name"},
      {"sub/", false, nullptr, "Bad file name"},
      {"..", false, nullptr, "Bad file name"},
  };
  for (const Resolution& c : cases) {
    NameResolution resolution = resolveName(c.name, c.patternAllowed);
    const std::optional<ResolvedName>& resolved = resolution.resolved;
    if (c.directory == nullptr) {
      EXPECT_FALSE(resolved) << c.name;
      EXPECT_EQ(std::string(failureText(resolution.refusal)), c.last) << c.name;
    } else {
      // Fatal, because the lines below read through the optional, which must not be done when it
      // is empty.
      ASSERT_TRUE(resolved) << c.name;
      EXPECT_EQ(resolved->directory, c.directory) << c.name;
      EXPECT_EQ(resolved->last, c.last) << c.name;
    }
  }
}

TEST(NameResolution, PathsSplitBackIntoDirectoryAndName) {
  // No slash is put after an empty directory, and no second one after the root.
  EXPECT_EQ((ResolvedName{"", "a.fil"}.path()), "a.fil");
  EXPECT_EQ((ResolvedName{"/", "a.fil"}.path()), "/a.fil");
  EXPECT_EQ((ResolvedName{"sub", "a.fil"}.path()), "sub/a.fil");
  for (const char* path : {"a.fil", "/a.fil", "sub/a.fil", "/x/y/a.fil"}) {
    EXPECT_EQ(splitPath(path).path(), path);
  }
}

}  // namespace
}  // namespace nightjob
