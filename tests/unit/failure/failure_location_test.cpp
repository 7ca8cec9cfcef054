#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "failure/run_failure.h"

namespace nightjob {
namespace {

TEST(FailureLocation, IsTheSameForEveryCompilerAndByteOrder) {
  // Fixed pairs: a build that hashed the line in its host's byte order, or
  // with more or fewer bytes, would give others.
  struct Case {
    std::string_view file;
    std::uint_least32_t line;
    FailureLocation location;
  };
  for (const Case& c :
       {Case{"src/run/purge.cpp", 123, {0xB5A9, 0x4827}}, Case{"src/run/purge.cpp", 70000, {0x70FF, 0x87AE}}}) {
    EXPECT_EQ(locationOf(c.file, c.line), c.location) << c.file << ':' << c.line;
  }
}

TEST(FailureLocation, NamesTheLineOfACallNotItsColumn) {
  // Compilers count columns differently: two calls on one line are one place.
  CallSite first = CallSite::current(), second = CallSite::current();
  EXPECT_EQ(locationOf(first), locationOf(second));
  EXPECT_EQ(locationOf(first), locationOf(first.file_name(), first.line()));
  CallSite next = CallSite::current();
  EXPECT_NE(locationOf(first), locationOf(next));
}

}  // namespace
}  // namespace nightjob
