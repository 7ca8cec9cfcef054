#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "text/leading_number.h"
#include "text/texts.h"

namespace nightjob {
namespace {

FailureLocation locationOfFailure(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunFailure& failure) {
    return failure.location();
  }
  ADD_FAILURE() << "nothing was raised";
  return {};
}

// One call site for every kind of failure the reading can raise, inside
// the service or in a helper of it.
FailureLocation readingFailureAt(std::string_view text) {
  return locationOfFailure([text] { leadingNumberValue(text); });
}

TEST(TextFailures, CarryTheCallersSite) {
  // The same call gives the same location, whichever failure it raised.
  FailureLocation reading = readingFailureAt("1E309");
  EXPECT_EQ(readingFailureAt("1E309"), reading);
  EXPECT_EQ(readingFailureAt("1.5%"), reading);
  EXPECT_EQ(readingFailureAt("&H100000000"), reading);

  // Distinct calls give distinct locations.
  std::vector<FailureLocation> locations = {
      reading,
      locationOfFailure([] { leadingNumberValue("1E309"); }),
      locationOfFailure([] { leadingNumberValue("1E309"); }),
      locationOfFailure([] { storeSingle(1e39); }),
      locationOfFailure([] { firstCharacters("a", -1); }),
      locationOfFailure([] { lastCharacters("a", -1); }),
      locationOfFailure([] { middlePiece("a", 0, 1); }),
      locationOfFailure([] { join(std::string(32767, 'x'), "y"); }),
      locationOfFailure([] { characterOf(256); }),
  };
  std::set<std::tuple<int, int>> distinct;
  for (const FailureLocation& location : locations) distinct.insert({location.segment, location.offset});
  EXPECT_EQ(distinct.size(), locations.size());
}

}  // namespace
}  // namespace nightjob
