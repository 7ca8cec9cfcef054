#include <gtest/gtest.h>

#include <cstdint>

#include "fake_platform.h"
#include "run/daily_state.h"
#include "run/run_state.h"
#include "text/clock_text.h"

namespace nightjob {
namespace {

using testing::FakePlatform;

TEST(PositionDraw, OneClockGivesTheSamePositionsOnEveryMachine) {
  // The first draws of many times of day through the day, folded into one
  // value: a machine whose arithmetic rounds otherwise (x87's excess
  // precision on x86-32) draws another position for some of them.
  FakePlatform platform;
  std::uint32_t hash = 2166136261u;
  for (long hundredths = 0; hundredths < 8'640'000; hundredths += 97) {
    long seconds = hundredths / 100;
    platform.setLocalTime({1996, 2, 19, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                           static_cast<int>(seconds % 60), static_cast<int>(hundredths % 100)});
    RandomSource random;
    random.seed(timeOfDay(platform));
    for (int draw = 0; draw < 3; ++draw) hash = (hash ^ static_cast<std::uint32_t>(positionDraw(random))) * 16777619u;
  }
  EXPECT_EQ(hash, 1056132941u);
}

}  // namespace
}  // namespace nightjob
