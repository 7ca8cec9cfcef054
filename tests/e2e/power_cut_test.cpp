// A power cut at any point of a night, replayed from a recording of the
// run and the copy it starts under each crash model: the next night, run
// on every state the model allows, ends as the night after an uncut one,
// frees the same players and deletes the same files; no state loses a file
// of a player who stays, tears daily2.fil or user.bak, or keeps a removal
// without a whole backup of the roster as it stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crash_states.h"
#include "power_cut_nights.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

struct PowerCutShard {
  std::size_t night = 0;
  CrashModel model = CrashModel::FlushedOnly;
  int index = 0;
  int of = 1;
};

void PrintTo(const PowerCutShard& shard, std::ostream* out) {
  *out << powerCutNights()[shard.night].name << ", " << modelName(shard.model) << ", shard " << shard.index + 1
       << " of " << shard.of;
}

std::vector<PowerCutShard> allShards() {
  std::vector<PowerCutShard> shards;
  for (std::size_t night = 0; night < powerCutNights().size(); ++night) {
    for (CrashModel model : {CrashModel::FlushedOnly, CrashModel::Ext4Ordered}) {
      int of = powerCutNights()[night].shards;
      for (int index = 0; index < of; ++index) shards.push_back({night, model, index, of});
    }
  }
  return shards;
}

// "many players freed" as a test name: "ManyPlayersFreed".
std::string testName(const std::string& words) {
  std::string name;
  bool upper = true;
  for (char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

// "ManyPlayersFreedExt4Ordered_1".
std::string shardName(const ::testing::TestParamInfo<PowerCutShard>& info) {
  return testName(powerCutNights()[info.param.night].name + " " + modelName(info.param.model)) + "_" +
         std::to_string(info.param.index);
}

std::string nightName(const ::testing::TestParamInfo<std::size_t>& info) {
  return testName(powerCutNights()[info.param].name);
}

// The faults of the first few states in full, the rest counted.
class FaultLog {
 public:
  void add(const std::string& where, const std::string& faults) {
    if (faults.empty()) return;
    if (++count_ <= kShown) ADD_FAILURE() << where << ": " << faults;
  }
  int count() const { return count_; }

 private:
  static constexpr int kShown = 8;
  int count_ = 0;
};

class PowerCut : public ::testing::TestWithParam<PowerCutShard> {};

TEST_P(PowerCut, TheNextNightHealsEveryStateTheModelAllows) {
  const PowerCutShard& shard = GetParam();
  const PowerCutNight& night = powerCutNights()[shard.night];
  TwoNights nights = twoNights(night.files);
  ASSERT_EQ(nights.recordingFaults(), "");
  std::vector<CrashState> states = crashStates(nights.recording, shard.model, kSamplesPerCut, kCrashSeed);

  // Each distinct directory is run once, in the shard its first appearance
  // falls to; each state of it is checked at its own cut.
  std::map<std::string, std::size_t> order;
  std::map<std::string, bool> ran;
  FaultLog stateFaults;
  FaultLog nextFaults;
  std::size_t checked = 0;
  for (const CrashState& state : states) {
    std::string key = state.key();
    std::size_t index = order.emplace(key, order.size()).first->second;
    if (static_cast<int>(index % static_cast<std::size_t>(shard.of)) != shard.index) continue;
    ++checked;
    std::string where = "cut after " + std::to_string(state.cut) + " ops" +
                        (state.cut > 0 ? " (" + nights.recording.ops[state.cut - 1].describe() + ")" : "");
    stateFaults.add(where, nights.crashStateFaults(state.image.files(), state.cut));
    if (!ran.emplace(key, true).second) continue;
    TempDir dir;
    state.materialise(dir);
    RunResult next = runNightjob(dir.path(), nextNightOptions());
    nextFaults.add(where + ", the next night", nights.nextNightFaults(next, snapshotOf(dir)));
  }
  EXPECT_EQ(stateFaults.count(), 0) << "crash states with faults";
  EXPECT_EQ(nextFaults.count(), 0) << "next nights with faults";
  RecordProperty("crash_states", static_cast<int>(states.size()));
  RecordProperty("next_nights", static_cast<int>(ran.size()));
  std::cout << "power cuts, " << night.name << ", " << modelName(shard.model) << ": " << states.size()
            << " crash states at " << nights.recording.ops.size() + 1 << " cuts, " << order.size()
            << " distinct; shard " << shard.index + 1 << " of " << shard.of << " checked " << checked
            << " states and ran " << ran.size() << " next nights\n";
}

INSTANTIATE_TEST_SUITE_P(States, PowerCut, ::testing::ValuesIn(allShards()), shardName);

// Whether some state that a model allows of the recording, or the next
// night on it, shows a fault.
bool someStateIsFaulty(const TwoNights& nights) {
  std::vector<CrashState> states;
  for (CrashModel model : {CrashModel::FlushedOnly, CrashModel::Ext4Ordered}) {
    for (CrashState& state : crashStates(nights.recording, model, kSamplesPerCut, kCrashSeed)) {
      if (!nights.crashStateFaults(state.image.files(), state.cut).empty()) return true;
      states.push_back(std::move(state));
    }
  }
  std::set<std::string> ran;
  for (const CrashState& state : states) {
    if (!ran.insert(state.key()).second) continue;
    TempDir dir;
    state.materialise(dir);
    RunResult next = runNightjob(dir.path(), nextNightOptions());
    if (!nights.nextNightFaults(next, snapshotOf(dir)).empty()) return true;
  }
  return false;
}

// Each flush of the backup and of the purge (those from the copy's first
// write to the roster's last) left out of the recording in turn: some state
// then shows the fault it prevents, so the suite sees a run that forgets
// any one of them, and the models are not too kind to notice.
class PowerCutFlushes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PowerCutFlushes, EachFlushOfTheBackupAndThePurgeIsNeeded) {
  TwoNights nights = twoNights(powerCutNights()[GetParam()].files);
  ASSERT_EQ(nights.recordingFaults(), "");
  const std::vector<DiskOp>& ops = nights.recording.ops;
  auto isWriteOf = [](const std::string& file) {
    return [file](const DiskOp& op) { return op.kind == DiskOp::Kind::Write && op.file == file; };
  };
  auto copied = std::find_if(ops.begin(), ops.end(), isWriteOf(".user.bak.nightjob-new"));
  auto lastRecord = std::find_if(ops.rbegin(), ops.rend(), isWriteOf("user.maz")).base();
  ASSERT_LT(copied, lastRecord);
  int flushes = 0;
  bool entriesChanged = false;  // since the last directory flush
  for (auto at = ops.begin(); at != lastRecord; ++at) {
    entriesChanged = entriesChanged || at->changesEntries();
    if (!at->isFileFlush() && at->kind != DiskOp::Kind::DirectorySync) continue;
    // A directory flush with no entry changed since the last one orders
    // nothing.
    bool ordersNothing = at->kind == DiskOp::Kind::DirectorySync && !entriesChanged;
    if (at->kind == DiskOp::Kind::DirectorySync) entriesChanged = false;
    if (ordersNothing || at < copied) continue;
    ++flushes;
    auto index = at - ops.begin();
    TwoNights without = nights;
    without.recording.ops.erase(without.recording.ops.begin() + index);
    without.slotOfOp.erase(without.slotOfOp.begin() + index);
    EXPECT_TRUE(someStateIsFaulty(without)) << "no state needs " << at->describe() << " (op " << index + 1 << ")";
  }
  EXPECT_GT(flushes, 0);
  std::cout << "power cuts, " << powerCutNights()[GetParam()].name << ": each of " << flushes
            << " flushes of the backup and the purge is needed\n";
}

// The nights that back up a roster and free players; the night without a
// daily2.fil backs up and frees as the typical night does, with the same flushes.
INSTANTIATE_TEST_SUITE_P(Nights, PowerCutFlushes, ::testing::Values(0, 1, 4), nightName);

}  // namespace
}  // namespace nightjob::testing
