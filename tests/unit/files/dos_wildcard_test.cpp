/*
 * Checks a wildcard match that treats base name and extension apart and ignores the case of ASCII
 * letters, and the literal prefix taken from a pattern. The prefix must never be longer than what
 * all matching names share, or a search narrowed by it would miss some.
 */
#include "files/dos_wildcard.h"

#include <gtest/gtest.h>

namespace nightjob {
namespace {

struct Match {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosWildcard, MatchesBaseNameAndExtensionSeparately) {
  // The last dot splits a name: a.b.MAZ has the extension MAZ and matches *.maz, while a.maz.bak
  // has bak and does not.
  const Match cases[] = {
      {"5_*.*", "5_1.MAZ", true},
      {"5_*.*", "5_a.dat", true},
      {"5_*.*", "5_", true},
      {"5_*.*", "5_.x", true},
      {"5_*.*", "15_1.MAZ", false},
      {"5_*.*", "5.plr", false},
      {"5_*.*", "5-1.MAZ", false},
      {"5_*.*", "5_long_name_indeed.extension", true},
      {"5_*.*", "5_1.tar.gz", true},
      {"*.maz", "a.b.MAZ", true},
      {"*.maz", "a.maz.bak", false},
      {"5_*", "5_1", true},
      {"5_*", "5_1.MAZ", false},  // no dot: no extension
      {"abc.*", "ABC", true},
      {"a*b.x", "aZZZ.x", true},  // nothing after * counts
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"ab?", "ab", true},  // ? at the end matches none
      {"ab??.t?", "ab.t", true},
      {"ab??.t?", "abcde.t", false},
      {"?", "", true},
      {"5.PLR", "5.plr", true},
      {"5.PLR", "5.plrx", false},
      {"USER.MAZ", "user.maz", true},
      {"x_\xe4.*", "X_\xc4.a", false},  // only ASCII letters fold
  };
  for (const Match& c : cases) {
    EXPECT_EQ(dosWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

TEST(DosWildcard, LiteralPrefixIsSharedByEveryMatch) {
  EXPECT_EQ(literalPrefix("5_*.*"), "5_");
  EXPECT_EQ(literalPrefix("abc.*"), "abc");  // ABC matches
  // The prefix stops before the extension's dot, even with a literal d after it.
  EXPECT_EQ(literalPrefix("abc.d?"), "abc");
  // Here the last dot is the one after the star, so the first belongs to the base name and stays
  // in the prefix.
  EXPECT_EQ(literalPrefix("a.b*.c"), "a.b");
  // A leading wildcard leaves an empty prefix, which rules out no name.
  EXPECT_EQ(literalPrefix("*.maz"), "");
  EXPECT_EQ(literalPrefix("?x"), "");
}

}  // namespace
}  // namespace nightjob
