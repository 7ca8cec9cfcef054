// The recording that the power-cut suite replays: for each of its nights
// it starts from the directory, replays to exactly the directory the run
// and its copy left, and the crash states of both models are counted.
#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crash_states.h"
#include "power_cut_nights.h"

namespace nightjob::testing {
namespace {

// The cut and directory of each state, to compare two enumerations.
std::vector<std::pair<std::size_t, std::string>> keysOf(const std::vector<CrashState>& states) {
  std::vector<std::pair<std::size_t, std::string>> keys;
  keys.reserve(states.size());
  for (const CrashState& state : states) keys.emplace_back(state.cut, state.key());
  return keys;
}

TEST(PowerCutRecording, ReplaysEveryNightAndCountsItsCrashStates) {
  std::ostringstream counts;
  for (const PowerCutNight& night : powerCutNights()) {
    SCOPED_TRACE(night.name);
    TwoNights nights = twoNights(night.files);
    EXPECT_EQ(nights.first.exitStatus, 0) << nights.first.out << nights.first.err;
    EXPECT_EQ(nights.second.exitStatus, 0) << nights.second.out << nights.second.err;
    EXPECT_EQ(nights.recordingFaults(), "");
    counts << (counts.tellp() > 0 ? "; " : "") << night.name << " ";
    for (CrashModel model : {CrashModel::FlushedOnly, CrashModel::Ext4Ordered}) {
      std::vector<CrashState> states = crashStates(nights.recording, model, kSamplesPerCut, kCrashSeed);
      EXPECT_EQ(keysOf(states), keysOf(crashStates(nights.recording, model, kSamplesPerCut, kCrashSeed)))
          << "the same recording gives other states";
      counts << (model == CrashModel::FlushedOnly ? "" : "/") << states.size();
    }
  }
  std::cout << "crash states per night (flushed only/ext4 ordered): " << counts.str() << "\n";
}

}  // namespace
}  // namespace nightjob::testing
