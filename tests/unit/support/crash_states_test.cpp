/*
 * Checks which directory contents a crash may leave under two disk models. Each test records
 * operations on a small starting directory, has crashStates list the outcomes, and compares those
 * for one cut with the full expected set, so a state too many fails as well as one too few.
 * FlushedOnly lets unflushed changes survive or vanish independently, while Ext4Ordered keeps
 * entry changes in call order and ties some file data to them.
 */
#include "crash_states.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nightjob::testing {
namespace {

using Kind = DiskOp::Kind;
using Files = std::map<std::string, std::string>;

// A recording of these ops on a directory of these files, numbered from 1
// in name order.
DiskRecording recordingOf(const Files& files, std::vector<DiskOp> ops) {
  DiskRecording recording;
  // The ops give inode numbers by hand and rely on the map's sorted order: with files a and r, a
  // is 1 and r is 2.
  int inode = 0;
  for (const auto& [name, bytes] : files) {
    recording.before.entries[name] = ++inode;
    recording.before.data[inode] = bytes;
  }
  recording.ops = std::move(ops);
  return recording;
}

// Every state the model allows after `cut` ops (few enough to be all
// enumerated).
std::set<Files> statesAt(const DiskRecording& recording, CrashModel model, std::size_t cut) {
  std::set<Files> states;
  for (const CrashState& state : crashStates(recording, model, 64, 1)) {
    // The set folds together states that show the same names and bytes.
    if (state.cut == cut) states.insert(state.image.files());
  }
  return states;
}

// These shared ops fit only recordings whose first file is a and whose second is b or r.
const DiskOp kUnlinkA{.kind = Kind::Unlink, .inode = 1, .name = "a"};
const DiskOp kUnlinkB{.kind = Kind::Unlink, .inode = 2, .name = "b"};
const DiskOp kOverwriteR{.kind = Kind::Write, .inode = 2, .offset = 0, .bytes = "new"};

// Two independent changes give 2 * 2 = 4 states after two ops; the DataSync then pins r to its new
// bytes and leaves only a open.
TEST(FlushedOnly, KeepsOrLosesEachUnflushedChangeOnItsOwn) {
  DiskRecording recording =
      recordingOf({{"a", "A"}, {"r", "old"}}, {kUnlinkA, kOverwriteR, {.kind = Kind::DataSync, .inode = 2}});
  EXPECT_EQ(statesAt(recording, CrashModel::FlushedOnly, 2),
            (std::set<Files>{{{"a", "A"}, {"r", "old"}}, {{"r", "old"}}, {{"a", "A"}, {"r", "new"}}, {{"r", "new"}}}));
  // The record is flushed, the unlink before it is not.
  EXPECT_EQ(statesAt(recording, CrashModel::FlushedOnly, 3),
            (std::set<Files>{{{"a", "A"}, {"r", "new"}}, {{"r", "new"}}}));
}

// The directory sync settles the removal of a, so no state has it. The later Sync of inode 2
// flushes that file, not the removal of its name, so b may be there or gone.
TEST(FlushedOnly, KeepsTheEntriesOfAFlushedDirectoryAndNoMore) {
  DiskRecording recording = recordingOf(
      {{"a", "A"}, {"b", "B"}}, {kUnlinkA, {.kind = Kind::DirectorySync}, kUnlinkB, {.kind = Kind::Sync, .inode = 2}});
  EXPECT_EQ(statesAt(recording, CrashModel::FlushedOnly, 4), (std::set<Files>{{{"b", "B"}}, {}}));
}

// The state with a present and b gone is left out: the second unlink cannot last without the
// first.
TEST(Ext4Ordered, KeepsEntriesAsAPrefixOfTheCalls) {
  DiskRecording recording = recordingOf({{"a", "A"}, {"b", "B"}}, {kUnlinkA, kUnlinkB});
  EXPECT_EQ(statesAt(recording, CrashModel::Ext4Ordered, 2),
            (std::set<Files>{{{"a", "A"}, {"b", "B"}}, {{"b", "B"}}, {}}));
}

TEST(Ext4Ordered, AnFdatasyncOfAnOverwriteCommitsNoEntry) {
  std::vector<DiskOp> ops{kUnlinkA, kOverwriteR, {.kind = Kind::DataSync, .inode = 2}};
  EXPECT_EQ(statesAt(recordingOf({{"a", "A"}, {"r", "old"}}, ops), CrashModel::Ext4Ordered, 3),
            (std::set<Files>{{{"a", "A"}, {"r", "new"}}, {{"r", "new"}}}));
  // Ending in a full Sync commits the earlier unlink too, so the state that still has a drops out.
  ops.back().kind = Kind::Sync;
  EXPECT_EQ(statesAt(recordingOf({{"a", "A"}, {"r", "old"}}, ops), CrashModel::Ext4Ordered, 3),
            (std::set<Files>{{{"r", "new"}}}));
}

TEST(Ext4Ordered, ARenameOverAFileKeepsTheDataWrittenBeforeIt) {
  // The replaced argument is the inode that held the target name: 1 for f, 0 when the name is new.
  auto replacing = [](const std::string& target, int replaced) {
    return recordingOf({{"f", "old"}},
                       {{.kind = Kind::Create, .inode = 2, .name = ".t"},
                        {.kind = Kind::Write, .inode = 2, .offset = 0, .bytes = "new"},
                        {.kind = Kind::Close, .inode = 2},
                        {.kind = Kind::Rename, .inode = 2, .name = target, .from = ".t", .replaced = replaced}});
  };
  // While .t exists it may be empty or hold the data, but f is old or new and never empty.
  EXPECT_EQ(
      statesAt(replacing("f", 1), CrashModel::Ext4Ordered, 4),
      (std::set<Files>{{{"f", "old"}}, {{"f", "old"}, {".t", ""}}, {{"f", "old"}, {".t", "new"}}, {{"f", "new"}}}));
  // A rename to a new name keeps nothing: the file may come up empty.
  EXPECT_TRUE(statesAt(replacing("g", 0), CrashModel::Ext4Ordered, 4).count({{"f", "old"}, {"g", ""}}));
}

// The unlink of g serves as the marker of a commit after the close: once g is gone, f must hold
// the new bytes. While g remains, f may be old, empty or new.
TEST(Ext4Ordered, AFileTruncatedAndWrittenKeepsItsDataOnceACommitFollowsItsClose) {
  DiskRecording recording =
      recordingOf({{"f", "old"}, {"g", "G"}}, {{.kind = Kind::Truncate, .inode = 1, .offset = 0},
                                               {.kind = Kind::Write, .inode = 1, .offset = 0, .bytes = "new"},
                                               {.kind = Kind::Close, .inode = 1},
                                               {.kind = Kind::Unlink, .inode = 2, .name = "g"}});
  EXPECT_EQ(statesAt(recording, CrashModel::Ext4Ordered, 4),
            (std::set<Files>{
                {{"f", "old"}, {"g", "G"}}, {{"f", ""}, {"g", "G"}}, {{"f", "new"}, {"g", "G"}}, {{"f", "new"}}}));
}

}  // namespace
}  // namespace nightjob::testing
